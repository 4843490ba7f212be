#pragma once

#include "windows/DataGrid.h"

namespace kestrum {

// The settings grid keeps secrets out of sight: the API key is shown masked
// except while it is being edited, and a new password is typed masked.
class ConfigValueDelegate : public GridDelegate {
    Q_OBJECT
public:
    explicit ConfigValueDelegate(DataGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // The setting whose VALUE cell the index is, empty for other columns.
    QString settingOf(const QModelIndex& index) const;

private:
    DataGrid* m_grid;
};

// What the grid shows for a setting's value.
QString maskedSettingText(const QString& setting, const QString& value);

} // namespace kestrum
