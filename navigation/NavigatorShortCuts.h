// The framework's configurable keyboard shortcuts, as a pure function over
// the settings of the optional application configuration. Nothing in this
// system creates that configuration, so every caller passes none and each
// setting takes its default; the rules still hold for a host that has one.
#pragma once

#include "framework/widgets/KeyboardUtils.h"
#include "navigation/EditVerbs.h"
#include "navigation/NavigatorLayout.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The application configuration's named settings ("name=value" lines).
class TAppConfiguration {
public:
    virtual ~TAppConfiguration() = default;
    // Setting names in their stored order.
    virtual QStringList SettingNames() const = 0;
    // The stored text of a setting; nothing when it is missing.
    virtual std::optional<QString> SettingText(const QString& name) const = 0;
};

// A setting as an integer: `defaultValue` without a configuration, for a
// missing setting or for a text that is not an integer.
int ConfigInteger(const TAppConfiguration* config, const QString& name, int defaultValue);

// "SHORTCUTFIRST" ... "SHORTCUTSEARCH" for the first eleven buttons; empty
// for the additional ones.
QString NavigatorShortCutName(TExtNavigateBtn button);
// The configured shortcut of a button: 0 (none) without a configuration,
// for a value that is not a shortcut (outside 0..0xFFFF) and for the
// additional buttons.
TShortCut NavigatorShortCut(const TAppConfiguration* config, TExtNavigateBtn button);

// The order in which a pressed key is compared with the buttons' settings.
inline constexpr std::array<TExtNavigateBtn, kNavActionButtonCount> kShortCutDispatchOrder{
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbSearch, nbPost, nbCancel, nbRefresh};

// "SHORTCUTEDITSEARCH", "SHORTCUTEDITADD", "SHORTCUTEDITEDIT".
QString EditVerbShortCutName(TEditVerb verb);

// What the form can offer a shortcut.
struct TShortCutTargets {
    // The main navigator's buttons that are visible and enabled (empty
    // without a main navigator).
    TExtButtonSet MainNavigatorButtons;
    // The focused control is a function edit or an extended grid.
    bool FocusedTakesVerbs = false;
};

struct TShortCutAction {
    enum TKind { None, NavigatorButton, EditVerb, ConfiguredButton };
    TKind Kind = None;
    TExtNavigateBtn Button = nbFirst; // NavigatorButton
    TEditVerb Verb = bvSearch;        // EditVerb
    QString SettingName;              // ConfiguredButton: the setting that matched

    bool operator==(const TShortCutAction&) const = default;
};

// A key (its shortcut value) against the settings: a main-navigator button
// that can run it first, then an edit verb of the focused control, then the
// first setting of that value, whose name a speed button of the form may
// carry. A key of 0 and settings of 0 never match.
TShortCutAction ResolveShortCut(const TAppConfiguration* config, TShortCut key, const TShortCutTargets& targets);
