/*
 * Places the navigator's buttons left to right in enum order. It also decides which buttons are
 * enabled, which show while force-posting, what each hint says, and where keyboard focus and Space
 * go. Layout first settles the navigator's width, then splits what the kept-width fixed buttons
 * leave among the ordinary ones. The remainder goes out one pixel at a time through a counter. The
 * other functions read only button sets and plain state, sharing the bit-set type and the
 * index-to-button conversion.
 */
#include "navigation/NavigatorLayout.h"

#include <algorithm>

namespace {

// Callers here pass only indices from 0 to kNavButtonCount - 1.
TExtNavigateBtn Button(int index)
{
    return TExtNavigateBtn(index);
}

} // namespace

TNavLayout LayOutNavigator(const TNavLayoutInput& input)
{
    const int visibleCount = input.Visible.Count();
    const int keptWidth = std::max(0, input.KeptWidth);
    const int fixedCount = keptWidth > 0 ? TExtButtonSet::FromBits(input.Visible.Bits() & kFixedAdditionalButtons.Bits()).Count() : 0;
    const int ordinaryCount = visibleCount - fixedCount;
    const int minButtonWidth = std::max(0, input.MinButtonWidth);

    TNavLayout layout;
    layout.Height = input.Height;
    layout.Width = std::max(input.Width, ordinaryCount * minButtonWidth + fixedCount * keptWidth);
    const int ordinaryWidth = layout.Width - fixedCount * keptWidth;
    // At the defaults, 241 over 11 buttons gives 21 each with 10 spare. The max avoids dividing by
    // zero when only kept-width buttons show.
    layout.ButtonWidth = ordinaryWidth / std::max(1, ordinaryCount);
    const int spare = ordinaryCount > 0 ? ordinaryWidth - layout.ButtonWidth * ordinaryCount : 0;

    // Middle out: the counter starts at half the buttons and loses the spare
    // pixels at each one; a button whose step takes it below zero gets one.
    int counter = ordinaryCount / 2;
    int x = 0;
    for (int i = 0; i < kNavButtonCount; ++i) {
        const TExtNavigateBtn button = Button(i);
        if (!input.Visible.Contains(button)) {
            layout.Rects[i] = QRect(layout.Width, 0, layout.ButtonWidth, layout.Height);
            continue;
        }
        int width = layout.ButtonWidth;
        if (fixedCount > 0 && IsFixedAdditional(button)) {
            width = keptWidth;
        } else {
            // Each ordinary button takes spare off the counter, and each dip below zero adds
            // ordinaryCount back, so exactly spare buttons get one extra pixel. At width 223 with
            // 11 buttons (20 each, 3 spare), the counter runs 2, 10, 7, 4, 1, 9, 6, 3, 0, 8, 5,
            // and buttons 1, 5 and 9 are 21 wide.
            counter -= spare;
            if (counter < 0) {
                counter += ordinaryCount;
                ++width;
            }
        }
        layout.Rects[i] = QRect(x, 0, width, layout.Height);
        x += width;
    }
    return layout;
}

int LoadingMinButtonWidth(int width, TExtButtonSet visible, int minButtonWidth)
{
    const int count = visible.Count();
    if (count == 0)
        return minButtonWidth;
    const int quotient = width / count;
    // Width 241 with 11 buttons gives 21, above the default 20; Edit alone at width 241 gives 120.
    if (quotient <= minButtonWidth)
        return minButtonWidth;
    return visible == TExtButtonSet{nbEdit} ? quotient / 2 : quotient;
}

TExtButtonSet EnabledButtons(const TNavDataState& state)
{
    TExtButtonSet enabled;
    const bool usable = state.NavigatorEnabled && state.LinkActive;
    // A disabled navigator or an inactive link enables nothing, additional buttons included.
    if (!usable)
        return enabled;
    const bool modifiable = state.CanModify && !state.ReadOnly;
    const auto set = [&](TExtNavigateBtn button, bool on) {
        if (on)
            enabled.Include(button);
    };
    set(nbFirst, !state.Bof);
    set(nbPrior, !state.Bof);
    set(nbNext, !state.Eof);
    set(nbLast, !state.Eof);
    set(nbInsert, modifiable);
    set(nbDelete, modifiable && !(state.Bof && state.Eof));
    set(nbEdit, modifiable && !state.Editing);
    set(nbPost, modifiable && state.Editing);
    set(nbCancel, modifiable && state.Editing);
    set(nbRefresh, modifiable);
    set(nbSearch, !state.Editing);
    // Every additional button is enabled whenever the navigator is usable.
    for (int i = kNavActionButtonCount; i < kNavButtonCount; ++i)
        enabled.Include(Button(i));
    return enabled;
}

TExtButtonSet ForcePostButtons(TExtButtonSet saved)
{
    // Any button of saved other than the fixed additional ones is dropped.
    return TExtButtonSet::FromBits(TExtButtonSet{nbPost, nbCancel}.Bits() | (saved.Bits() & kFixedAdditionalButtons.Bits()));
}

std::optional<QStringList> ParseHintArray(const QString& text)
{
    if (!text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')) || text.size() < 2)
        return std::nullopt;
    // The bracket contents split on semicolons, so empty brackets yield one empty hint, which
    // NavigatorHint replaces with the default; hints past the nineteenth are dropped.
    QStringList hints = text.mid(1, text.size() - 2).split(QLatin1Char(';'));
    if (hints.size() > kNavButtonCount)
        hints.erase(hints.begin() + kNavButtonCount, hints.end());
    return hints;
}

QString NavigatorHint(const QStringList& defaults, const QStringList& custom, int index)
{
    if (index >= 0 && index < custom.size() && !custom[index].isEmpty())
        return custom[index];
    return index >= 0 && index < defaults.size() ? defaults[index] : QString();
}

int NextFocusButton(TExtButtonSet visible, int from, int step)
{
    int first = -1;
    for (int i = 0; i < kNavButtonCount && first < 0; ++i)
        if (visible.Contains(Button(i)))
            first = i;
    if (from < 0 || from >= kNavButtonCount || !visible.Contains(Button(from)))
        return first;
    for (int i = from + step; i >= 0 && i < kNavButtonCount; i += step)
        if (visible.Contains(Button(i)))
            return i;
    return from;
}

std::optional<TExtNavigateBtn> SpaceButton(TExtButtonSet visible, TExtButtonSet enabled, int focused)
{
    if (focused < 0 || focused >= kNavButtonCount)
        return std::nullopt;
    const TExtNavigateBtn button = Button(focused);
    if (!visible.Contains(button) || !enabled.Contains(button))
        return std::nullopt;
    return button;
}
