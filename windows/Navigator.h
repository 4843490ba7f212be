#pragma once

#include <QWidget>

class QToolButton;

namespace kestrum {

class DataGrid;

enum NavButton {
    NavFirst = 1 << 0,
    NavPrior = 1 << 1,
    NavNext = 1 << 2,
    NavLast = 1 << 3,
    NavInsert = 1 << 4,
    NavDelete = 1 << 5,
    NavEdit = 1 << 6,
    NavPost = 1 << 7,
    NavCancel = 1 << 8,
    NavAll = (1 << 9) - 1,
};

// The vertical row navigator beside a grid. Buttons are named "First",
// "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel".
// Insert appends at the end of the grid; Delete goes through BeforeDelete.
class Navigator : public QWidget {
    Q_OBJECT
public:
    Navigator(DataGrid* grid, int buttons, QWidget* parent = nullptr);
    QToolButton* button(NavButton which) const;
    void updateButtons();

private:
    void run(NavButton which);

    DataGrid* m_grid;
    QList<QToolButton*> m_buttons;
};

} // namespace kestrum
