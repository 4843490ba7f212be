/*
 * Saves the enabled state of the menu bar's entries in one static slot, then disables them.
 * Restoring later writes those states back by position.
 */
#include "app/MenuState.h"

#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kestrum {

namespace {

struct TMenuState {
    bool ItemEnabled = true;
    std::vector<bool> SubItemsEnabled;
};

std::vector<TMenuState>& savedMenuState()
{
    // There is a single saved state for the whole program, so nested calls are not supported.
    static std::vector<TMenuState> state;
    return state;
}

QList<QAction*> subItems(QAction* top)
{
    // An action without a menu, such as Open Database, has no sub-items.
    return top->menu() ? top->menu()->actions() : QList<QAction*>();
}

} // namespace

void DisableMainMenu(QMenuBar* menu)
{
    const QList<QAction*> tops = menu->actions();
    auto& saved = savedMenuState();
    // Old state is thrown away. Sub-items are recorded in menu order, separators included, so
    // restoring can match them by index.
    saved.assign(size_t(tops.size()), {});
    for (qsizetype i = 0; i < tops.size(); ++i) {
        TMenuState& state = saved[size_t(i)];
        state.ItemEnabled = tops[i]->isEnabled();
        for (QAction* sub : subItems(tops[i])) {
            state.SubItemsEnabled.push_back(sub->isEnabled());
            sub->setEnabled(false);
        }
        tops[i]->setEnabled(false);
    }
}

void RestoreMainMenu(QMenuBar* menu)
{
    const QList<QAction*> tops = menu->actions();
    const auto& saved = savedMenuState();
    // Each index is checked against both sizes, so entries added after the disable stay as they
    // are. Nothing is cleared here, so a second restore writes back the same state.
    for (qsizetype i = 0; i < tops.size() && size_t(i) < saved.size(); ++i) {
        const TMenuState& state = saved[size_t(i)];
        tops[i]->setEnabled(state.ItemEnabled);
        const QList<QAction*> subs = subItems(tops[i]);
        for (qsizetype j = 0; j < subs.size() && size_t(j) < state.SubItemsEnabled.size(); ++j)
            subs[j]->setEnabled(state.SubItemsEnabled[size_t(j)]);
    }
}

} // namespace kestrum
