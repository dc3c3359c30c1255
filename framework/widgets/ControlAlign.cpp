// A control's alignment is a property of the control, so it travels with it;
// the arranging is done by one watcher per parent, created with the first
// aligned child and owned by the parent.
#include "framework/widgets/ControlAlign.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// The alignment is stored on the widget as an int dynamic property. A widget that never had it set
// reads as alNone.
const char* const kAlignProperty = "dizAlign";
const char* const kArrangerName = "dizAlignArranger";

class TAlignArranger : public QObject {
public:
    // The parent owns the arranger as a QObject child, so the arranger is deleted with the parent.
    // Filtering the parent's events lets its resizes and content-margin changes re-arrange.
    explicit TAlignArranger(QWidget* parent) : QObject(parent), parent_(parent)
    {
        setObjectName(QString::fromLatin1(kArrangerName));
        parent->installEventFilter(this);
    }

    static TAlignArranger* Of(QWidget* parent)
    {
        // The lookup is by object name among direct children only. The dynamic_cast rejects
        // another object that happens to carry the name, and a new arranger is created in that
        // case. Going through here keeps one arranger per parent.
        auto* found = parent->findChild<QObject*>(QString::fromLatin1(kArrangerName), Qt::FindDirectChildrenOnly);
        if (auto* arranger = dynamic_cast<TAlignArranger*>(found))
            return arranger;
        return new TAlignArranger(parent);
    }

    void Watch(QWidget* child)
    {
        // Removing before installing leaves a single installation even when the same child is
        // watched again.
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }

    void Arrange()
    {
        // Placing a child resizes it, which would bring us back here.
        if (arranging_)
            return;
        arranging_ = true;
        // Every non-window child widget is collected, in child order, including unaligned and
        // hidden ones. This keeps the indexes of the result from ArrangeAligned matching the
        // entries in `widgets`.
        std::vector<QWidget*> widgets;
        std::vector<TAlignedControl> controls;
        for (QObject* object : parent_->children()) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (!widget || widget->isWindow())
                continue;
            widgets.push_back(widget);
            // isHidden rather than isVisible: a child that was never explicitly hidden counts as
            // visible even before the parent itself is shown.
            controls.push_back({ControlAlign(widget), widget->geometry(), !widget->isHidden()});
        }
        const std::vector<QRect> bounds = ArrangeAligned(parent_->contentsRect(), controls);
        // Only changed geometries are set. Each setGeometry sends a Resize that lands back in the
        // filter; the arranging_ flag swallows it.
        for (size_t i = 0; i < widgets.size(); ++i)
            if (bounds[i] != widgets[i]->geometry())
                widgets[i]->setGeometry(bounds[i]);
        arranging_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // These events arrive from the parent and from every watched child alike. For example, a
        // top-aligned child that changes height re-arranges all of its siblings.
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ContentsRectChange:
        case QEvent::ChildRemoved:
            Arrange();
            break;
        case QEvent::ParentChange:
            // A ParentChange on the parent itself is ignored. For a child it means the child has
            // left this parent. The child is unwatched, its old siblings close the gap, and the
            // new parent's arranger takes the child over if it is still aligned.
            if (watched != parent_) {
                // Only the parent and widgets passed to Watch are filtered, so a watched object
                // other than parent_ is always a QWidget.
                auto* child = static_cast<QWidget*>(watched);
                child->removeEventFilter(this);
                Arrange();
                if (child->parentWidget() && ControlAlign(child) != alNone) {
                    TAlignArranger* other = Of(child->parentWidget());
                    other->Watch(child);
                    other->Arrange();
                }
            }
            break;
        default:
            break;
        }
        // Returning false lets every event go on to its receiver.
        return false;
    }

private:
    QWidget* parent_;
    bool arranging_ = false;
};

} // namespace

std::vector<QRect> ArrangeAligned(const QRect& client, const std::vector<TAlignedControl>& controls)
{
    std::vector<QRect> bounds;
    bounds.reserve(controls.size());
    // Bounds start as the current ones, so unaligned and invisible controls come back unchanged.
    for (const TAlignedControl& control : controls)
        bounds.push_back(control.bounds);

    int left = client.left();
    int top = client.top();
    // right and bottom are exclusive (left + width), unlike QRect::right(). A 200-wide client at x
    // 0 gives right 200.
    int right = left + client.width();
    int bottom = top + client.height();
    // These are clamped at zero, so once the bands fill the client, later controls get zero width
    // or height instead of a negative one.
    const auto freeWidth = [&] { return std::max(0, right - left); };
    const auto freeHeight = [&] { return std::max(0, bottom - top); };

    // Each pass takes the visible controls of one alignment and stable-sorts them by `goesFirst`,
    // so ties keep child order. Each placement consumes the free space through the captured edges,
    // so each pass sees what earlier passes left.
    const auto placeAll = [&](TAlign align, auto goesFirst, auto place) {
        std::vector<size_t> order;
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].align == align && controls[i].visible)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return goesFirst(controls[a].bounds, controls[b].bounds); });
        for (size_t i : order)
            bounds[i] = place(controls[i].bounds);
    };

    // Take a client of 200x100 at (0,0) and top controls 30 and 20 high whose tops are 10 and 50.
    // The first is placed at y 0, 200x30, and the second at y 30, 200x20. The free space then
    // starts at y 50.
    placeAll(
        alTop, [](const QRect& a, const QRect& b) { return a.top() < b.top(); },
        [&](const QRect& r) {
            const QRect placed(left, top, freeWidth(), r.height());
            top += r.height();
            return placed;
        });
    placeAll(
        alBottom, [](const QRect& a, const QRect& b) { return a.bottom() > b.bottom(); },
        [&](const QRect& r) {
            bottom -= r.height();
            return QRect(left, bottom, freeWidth(), r.height());
        });
    placeAll(
        alLeft, [](const QRect& a, const QRect& b) { return a.left() < b.left(); },
        [&](const QRect& r) {
            const QRect placed(left, top, r.width(), freeHeight());
            left += r.width();
            return placed;
        });
    placeAll(
        alRight, [](const QRect& a, const QRect& b) { return a.right() > b.right(); },
        [&](const QRect& r) {
            right -= r.width();
            return QRect(right, top, r.width(), freeHeight());
        });
    // Client controls do not consume space, so every one of them gets the same remaining
    // rectangle.
    placeAll(
        alClient, [](const QRect&, const QRect&) { return false; },
        [&](const QRect&) { return QRect(left, top, freeWidth(), freeHeight()); });
    return bounds;
}

TAlign ControlAlign(const QWidget* control)
{
    const QVariant align = control->property(kAlignProperty);
    return align.isValid() ? static_cast<TAlign>(align.toInt()) : alNone;
}

void SetControlAlign(QWidget* control, TAlign align)
{
    // An unchanged alignment returns before any re-arranging.
    if (align == ControlAlign(control))
        return;
    control->setProperty(kAlignProperty, static_cast<int>(align));
    // A control without a parent only records the alignment. No arranger is watching it then.
    if (QWidget* parent = control->parentWidget()) {
        TAlignArranger* arranger = TAlignArranger::Of(parent);
        arranger->Watch(control);
        arranger->Arrange();
    }
}
