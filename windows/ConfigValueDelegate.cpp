/*
 * Paints and edits the VALUE cells of the settings grid. The base delegate paints the cell as
 * usual, and for the API key or new-password setting a non-empty value is then painted over with
 * eight bullets. The new-password editor additionally types in password echo mode. settingOf ties
 * each cell to its row's NAME.
 */
#include "windows/ConfigValueDelegate.h"

#include <QLineEdit>
#include <QPainter>

#include "windows/core/DataSet.h"
#include "windows/core/DataSetModel.h"

namespace kestrum {

namespace {

const QString kApiKey = QStringLiteral("CURRENCY_LAYER_API_KEY");
const QString kNewPassword = QStringLiteral("NEW_PASSWORD");
const QColor kCream(255, 251, 240);

// Case-insensitive, so a setting stored in lower case is still recognised.
bool isSetting(const QString& setting, const QString& name)
{
    return setting.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString maskedSettingText(const QString& setting, const QString& value)
{
    // An empty value stays empty, so an unset secret is visible as unset.
    if ((isSetting(setting, kApiKey) || isSetting(setting, kNewPassword)) && !value.isEmpty())
        return QString(8, QChar(0x2022)); // never hints at the length of the secret
    return value;
}

ConfigValueDelegate::ConfigValueDelegate(DataGrid* grid)
    : GridDelegate(grid), m_grid(grid)
{
}

QString ConfigValueDelegate::settingOf(const QModelIndex& index) const
{
    const DataSetModel* model = m_grid->gridModel();
    // An invalid index, or a column past the model's columns, gives an empty setting, which
    // maskedSettingText never masks.
    if (!index.isValid() || index.column() >= model->columns().size())
        return QString();
    if (model->columns().at(index.column()).field.compare(QStringLiteral("VALUE"), Qt::CaseInsensitive) != 0)
        return QString();
    return model->dataSet()->value(index.row(), QStringLiteral("NAME")).toString();
}

void ConfigValueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GridDelegate::paint(painter, option, index);
    const QString setting = settingOf(index);
    const QString value = index.data(DataSetModel::PlainTextRole).toString();
    const QString shown = maskedSettingText(setting, value);
    // Nothing to mask: the base painting stands.
    if (shown == value)
        return;
    // Cover the clear text with the cell's own background, then write the mask.
    QColor background = option.palette.color(QPalette::Base);
    QColor text = option.palette.color(QPalette::Text);
    if (option.state & QStyle::State_Selected) {
        background = option.palette.color(QPalette::Highlight);
        text = option.palette.color(QPalette::HighlightedText);
    } else if (m_grid->sortedColumn() == index.column()) {
        background = Qt::cyan;
    } else if (index.data(DataSetModel::ReadOnlyRole).toBool()) {
        background = kCream;
    }
    painter->save();
    // Inset by one pixel so the grid lines stay visible.
    painter->fillRect(option.rect.adjusted(1, 1, -1, -1), background);
    painter->setPen(text);
    painter->drawText(option.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, shown);
    painter->restore();
}

QWidget* ConfigValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QWidget* editor = GridDelegate::createEditor(parent, option, index);
    // Only line-edit editors are switched to password echo. The API key is typed in clear text.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && isSetting(settingOf(index), kNewPassword))
        line->setEchoMode(QLineEdit::Password);
    return editor;
}

} // namespace kestrum
