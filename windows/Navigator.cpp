/*
 * Builds the column of tool buttons beside a grid and keeps their enabled state in step with the
 * grid's data set. The constructor makes one button per kButtons entry, shows only those whose
 * flag is in the buttons mask, and tags each with its NavButton value so button() can find it
 * again. Every data set signal that can change position, state or rows re-runs updateButtons. A
 * click commits the grid's editor, runs the matching data set action under guarded, then repaints
 * the grid.
 */
#include "windows/Navigator.h"

#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/DataGrid.h"
#include "windows/Guard.h"
#include "windows/core/DataSet.h"

namespace kestrum {

namespace {

// One button's fixed description: its flag, object name, text glyph, style icon and tooltip.
struct ButtonInfo {
    NavButton which;
    const char16_t* name;
    const char16_t* glyph; // empty where the style's own icon is used
    QStyle::StandardPixmap icon;
    const char16_t* hint;
};

// First and Last have no character that every font carries; the style draws them.
constexpr QStyle::StandardPixmap kNoIcon = QStyle::SP_CustomBase;

// Table order is the order the buttons are stacked from top to bottom.
const ButtonInfo kButtons[] = {
    {NavFirst, u"First", u"", QStyle::SP_MediaSkipBackward, u"First record"},
    {NavPrior, u"Prior", u"\u25B2", kNoIcon, u"Prior record"},
    {NavNext, u"Next", u"\u25BC", kNoIcon, u"Next record"},
    {NavLast, u"Last", u"", QStyle::SP_MediaSkipForward, u"Last record"},
    {NavInsert, u"Insert", u"+", kNoIcon, u"Insert record"},
    {NavDelete, u"Delete", u"\u2212", kNoIcon, u"Delete record"},
    {NavEdit, u"Edit", u"\u270E", kNoIcon, u"Edit record"},
    {NavPost, u"Post", u"\u2713", kNoIcon, u"Post edit"},
    {NavCancel, u"Cancel", u"\u2717", kNoIcon, u"Cancel edit"},
};

} // namespace

Navigator::Navigator(DataGrid* grid, int buttons, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    for (const ButtonInfo& info : kButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromUtf16(info.name));
        // A button shows either its glyph as text or the style's standard icon, never both;
        // kNoIcon selects the glyph.
        if (info.icon == kNoIcon)
            button->setText(QString::fromUtf16(info.glyph));
        else
            button->setIcon(style()->standardIcon(info.icon, nullptr, button));
        button->setToolTip(QString::fromUtf16(info.hint));
        button->setFixedSize(29, 25);
        button->setFocusPolicy(Qt::NoFocus);
        // button() matches on this property, so each button must keep it.
        button->setProperty("navButton", int(info.which));
        // Hidden buttons are still created and kept in m_buttons, so button() finds all nine flags
        // and updateButtons never gets nullptr. Example: buttons = NavFirst | NavLast (9) shows
        // only those two.
        button->setVisible(buttons & info.which);
        layout->addWidget(button);
        m_buttons.append(button);
        // Copied to a local so the lambda captures the flag by value.
        const NavButton which = info.which;
        connect(button, &QToolButton::clicked, this, [this, which] { run(which); });
    }
    layout->addStretch();
    setFixedWidth(33);

    DataSet* set = grid->dataSet();
    connect(set, &DataSet::stateChanged, this, [this] { updateButtons(); });
    connect(set, &DataSet::currentRowChanged, this, [this] { updateButtons(); });
    connect(set, &DataSet::reset, this, [this] { updateButtons(); });
    connect(set, &DataSet::rowChanged, this, [this] { updateButtons(); });
    // Run once so the buttons are right before any signal arrives.
    updateButtons();
}

// Linear search by the navButton property; nullptr for a value that is not a single button flag,
// such as NavAll.
QToolButton* Navigator::button(NavButton which) const
{
    for (QToolButton* button : m_buttons) {
        if (button->property("navButton").toInt() == int(which))
            return button;
    }
    return nullptr;
}

void Navigator::updateButtons()
{
    const DataSet* set = m_grid->dataSet();
    const bool open = set->isOpen();
    const bool editing = set->isEditing();
    const int row = set->currentRow();
    const bool notFirst = open && row > 0;
    // False with no current row (-1) and on the last row: with 5 rows, row 4 gives 4 < 4.
    const bool notLast = open && row >= 0 && row < set->rowCount() - 1;
    // While editing, moves stay enabled because the data set ends the edit (post or cancel) before
    // it moves.
    button(NavFirst)->setEnabled(notFirst || editing);
    button(NavPrior)->setEnabled(notFirst || editing);
    button(NavNext)->setEnabled(notLast || editing);
    button(NavLast)->setEnabled(notLast || editing);
    button(NavInsert)->setEnabled(open);
    // Delete needs at least one row.
    button(NavDelete)->setEnabled(open && !set->isEmpty());
    button(NavEdit)->setEnabled(open && !editing);
    button(NavPost)->setEnabled(editing);
    button(NavCancel)->setEnabled(editing);
}

void Navigator::run(NavButton which)
{
    DataSet* set = m_grid->dataSet();
    // The grid's editor is committed before every action, Cancel included.
    m_grid->commitEditor();
    guarded([&] {
        switch (which) {
        case NavFirst:
            set->first();
            break;
        case NavPrior:
            set->prior();
            break;
        case NavNext:
            set->next();
            break;
        case NavLast:
            set->last();
            break;
        case NavInsert:
            // A new row always goes to the end of the grid.
            m_grid->appendRow();
            break;
        case NavDelete:
            // For a stored row this only reaches the data set's beforeDelete hook; a pending
            // insert is cancelled instead.
            set->deleteRow();
            break;
        case NavEdit:
            set->edit();
            break;
        case NavPost:
            set->post();
            break;
        case NavCancel:
            set->cancel();
            break;
        default:
            break;
        }
    }, this);
    m_grid->viewport()->update();
}

} // namespace kestrum
