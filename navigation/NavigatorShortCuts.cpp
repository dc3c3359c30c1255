/*
 * Reads shortcut settings as integers from an optional configuration and matches a pressed key in
 * three stages. The stages are main-navigator buttons in dispatch order, then the focused
 * control's edit verbs, then any setting at all. Each stage reads the settings afresh through
 * ConfigInteger. A stage is passed over only when nothing in it both matches and is available.
 */
#include "navigation/NavigatorShortCuts.h"

namespace {

// Indexed by the button's enum value, which for these eleven follows enum order, not dispatch
// order.
const char* const kNavigatorNames[kNavActionButtonCount] = {"SHORTCUTFIRST", "SHORTCUTPRIOR", "SHORTCUTNEXT",
    "SHORTCUTLAST", "SHORTCUTADD", "SHORTCUTDELETE", "SHORTCUTEDIT", "SHORTCUTPOST", "SHORTCUTCANCEL",
    "SHORTCUTREFRESH", "SHORTCUTSEARCH"};

// A stored value as a shortcut; values that cannot be one give none.
TShortCut ShortCutValue(int value)
{
    return value > 0 && value <= 0xFFFF ? TShortCut(value) : TShortCut(0);
}

} // namespace

int ConfigInteger(const TAppConfiguration* config, const QString& name, int defaultValue)
{
    if (config == nullptr)
        return defaultValue;
    const std::optional<QString> text = config->SettingText(name);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Surrounding spaces are ignored; any other text that does not parse gives the default.
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString NavigatorShortCutName(TExtNavigateBtn button)
{
    return button < kNavActionButtonCount ? QString::fromLatin1(kNavigatorNames[button]) : QString();
}

TShortCut NavigatorShortCut(const TAppConfiguration* config, TExtNavigateBtn button)
{
    const QString name = NavigatorShortCutName(button);
    return name.isEmpty() ? TShortCut(0) : ShortCutValue(ConfigInteger(config, name, 0));
}

QString EditVerbShortCutName(TEditVerb verb)
{
    switch (verb) {
    case bvSearch: return QStringLiteral("SHORTCUTEDITSEARCH");
    case bvAdd: return QStringLiteral("SHORTCUTEDITADD");
    case bvEdit: return QStringLiteral("SHORTCUTEDITEDIT");
    default: return QString();
    }
}

TShortCutAction ResolveShortCut(const TAppConfiguration* config, TShortCut key, const TShortCutTargets& targets)
{
    TShortCutAction action;
    if (config == nullptr || key == 0)
        return action;
    for (const TExtNavigateBtn button : kShortCutDispatchOrder) {
        // A matching setting for an unavailable button does not stop the search.
        if (NavigatorShortCut(config, button) == key && targets.MainNavigatorButtons.Contains(button)) {
            action.Kind = TShortCutAction::NavigatorButton;
            action.Button = button;
            return action;
        }
    }
    if (targets.FocusedTakesVerbs) {
        for (const TEditVerb verb : {bvSearch, bvAdd, bvEdit}) {
            if (ShortCutValue(ConfigInteger(config, EditVerbShortCutName(verb), 0)) == key) {
                action.Kind = TShortCutAction::EditVerb;
                action.Verb = verb;
                return action;
            }
        }
    }
    // Every setting is scanned in stored order, the SHORTCUT names included, so the value of a
    // navigator button that was unavailable comes back here as ConfiguredButton with that name.
    for (const QString& name : config->SettingNames()) {
        if (ShortCutValue(ConfigInteger(config, name, 0)) == key) {
            action.Kind = TShortCutAction::ConfiguredButton;
            action.SettingName = name;
            return action;
        }
    }
    return action;
}
