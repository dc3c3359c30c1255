// The data navigator's arithmetic and rules, apart from the widget: the
// button set, the placement of the buttons (the spare pixels go one each to
// the middle buttons first), the minimum width taken at loading, which
// buttons a dataset state enables, the force-post set, the hint list and
// the keyboard focus moves. Plain data in, plain data out.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <optional>

enum TExtNavigateBtn {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh, nbSearch,
    nbAdditional1, nbAdditional2, nbAdditional3, nbAdditional4, nbAdditional5,
    nbAdditionalFijo1, nbAdditionalFijo2, nbAdditionalFijo3,
};

inline constexpr int kNavButtonCount = 19;
// Buttons with an action of their own (First to Search); the rest only
// raise OnClick.
inline constexpr int kNavActionButtonCount = 11;

constexpr bool IsFixedAdditional(TExtNavigateBtn button)
{
    return button >= nbAdditionalFijo1;
}

class TExtButtonSet {
public:
    constexpr TExtButtonSet() = default;
    constexpr TExtButtonSet(std::initializer_list<TExtNavigateBtn> buttons)
    {
        for (const TExtNavigateBtn button : buttons)
            bits_ |= Bit(button);
    }
    static constexpr TExtButtonSet FromBits(unsigned bits)
    {
        TExtButtonSet set;
        set.bits_ = bits & kAllBits;
        return set;
    }

    constexpr unsigned Bits() const { return bits_; }
    constexpr bool Contains(TExtNavigateBtn button) const { return (bits_ & Bit(button)) != 0; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr void Include(TExtNavigateBtn button) { bits_ |= Bit(button); }
    constexpr void Exclude(TExtNavigateBtn button) { bits_ &= ~Bit(button); }
    constexpr int Count() const
    {
        int count = 0;
        for (unsigned bits = bits_; bits != 0; bits &= bits - 1)
            ++count;
        return count;
    }
    constexpr bool operator==(const TExtButtonSet&) const = default;

private:
    static constexpr unsigned kAllBits = (1u << kNavButtonCount) - 1;
    static constexpr unsigned Bit(TExtNavigateBtn button) { return 1u << unsigned(button); }

    unsigned bits_ = 0;
};

inline constexpr TExtButtonSet kFixedAdditionalButtons{nbAdditionalFijo1, nbAdditionalFijo2, nbAdditionalFijo3};
// The first eleven buttons.
inline constexpr TExtButtonSet kDefaultVisibleButtons = TExtButtonSet::FromBits((1u << kNavActionButtonCount) - 1);

inline constexpr int kNavDefaultWidth = 241;
inline constexpr int kNavDefaultHeight = 25;
inline constexpr int kNavDefaultMinButtonWidth = 20;
inline constexpr int kNavDefaultMinButtonHeight = 18;

struct TNavLayoutInput {
    int Width = kNavDefaultWidth;
    int Height = kNavDefaultHeight;
    TExtButtonSet Visible = kDefaultVisibleButtons;
    int MinButtonWidth = kNavDefaultMinButtonWidth;
    // Force-post mode while editing: the visible fixed additional buttons
    // keep this width (0: none kept, they are ordinary buttons).
    int KeptWidth = 0;
};

struct TNavLayout {
    // Every button's place; a hidden one lies just past the right edge.
    std::array<QRect, kNavButtonCount> Rects{};
    int ButtonWidth = 0; // of an ordinary button, before the spare pixels
    int Width = 0;       // what the navigator must be
    int Height = 0;
};

// The width grows to fit every ordinary button at the minimum width plus
// the kept widths (so a button is never narrower than the minimum); the
// pixels left over after dividing go one each to the ordinary buttons from
// the middle out.
TNavLayout LayOutNavigator(const TNavLayoutInput& input);

// The minimum button width a navigator takes when it finishes loading:
// width div visible buttons when that is larger than `minButtonWidth` (half
// of it when Edit is the only visible button), else `minButtonWidth`. With
// no visible button it stays as it is.
int LoadingMinButtonWidth(int width, TExtButtonSet visible, int minButtonWidth);

// What the enabling rules read of the navigator and its dataset.
struct TNavDataState {
    bool NavigatorEnabled = true;
    bool LinkActive = false;
    bool CanModify = false; // the dataset can be modified
    bool ReadOnly = false;  // the navigator's XReadOnly
    bool Bof = false;
    bool Eof = false;
    bool Editing = false;
};

TExtButtonSet EnabledButtons(const TNavDataState& state);

// Force-post mode while editing shows Post and Cancel and the fixed
// additional buttons of `saved` (the set visible before editing started).
TExtButtonSet ForcePostButtons(TExtButtonSet saved);

// The custom hints of a hint-array text "[h0;h1;...]", up to one per
// button; nothing when the text lacks either bracket.
std::optional<QStringList> ParseHintArray(const QString& text);
// A button's hint: its custom hint when one is given and not empty, else
// the default.
QString NavigatorHint(const QStringList& defaults, const QStringList& custom, int index);

// The visible button after (`step` 1) or before (-1) `from`, staying on
// `from` at the ends; the first visible button when `from` is hidden; -1
// with nothing visible.
int NextFocusButton(TExtButtonSet visible, int from, int step);
// The button Space clicks: the focused one only when visible and enabled.
std::optional<TExtNavigateBtn> SpaceButton(TExtButtonSet visible, TExtButtonSet enabled, int focused);
