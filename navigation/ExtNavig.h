// The record navigator: a row of up to 19 buttons bound to a data source
// that move through the records, insert, delete, edit, post, cancel,
// refresh and hand a search to the application. Beyond a plain navigator it
// has user buttons, a force-post mode (only Post, Cancel and the fixed user
// buttons show while a record is edited), a read-only switch, hints set as
// one text, keyboard focus with Left, Right and Space, and Prior and Next
// repeating while held. The arithmetic and rules live in NavigatorLayout.h.
#pragma once

#include "data/dataset/DataSource.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtPanel.h"
#include "navigation/EditVerbs.h"
#include "navigation/NavigatorLayout.h"
#include "navigation/NavigatorShortCuts.h"

#include <functional>
#include <memory>

class TExtDBNavigator;

// Sender, button: before and after a button's action.
using TNavClickEvent = std::function<void(QObject* sender, TExtNavigateBtn button)>;

class TExtNavButton : public TExtTimerButton {
    Q_OBJECT
public:
    TExtNavButton(TExtDBNavigator* navigator, TExtNavigateBtn index);

    TExtNavigateBtn Index() const { return index_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TExtDBNavigator* navigator_;
    TExtNavigateBtn index_;
};

class TExtDBNavigator : public TExtPanel {
    Q_OBJECT
public:
    explicit TExtDBNavigator(QWidget* parent = nullptr);
    ~TExtDBNavigator() override;

    // Not owned; cleared when the data source is destroyed.
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);

    TExtButtonSet VisibleButtons() const;
    void SetVisibleButtons(TExtButtonSet value);
    bool Flat() const;
    void SetFlat(bool value);
    // Hints by button index: the custom ones where given, else the defaults.
    QStringList Hints() const;
    // A list equal to the default hints clears the custom ones.
    void SetHints(const QStringList& value);
    // The default hint of every button (empty for the user buttons).
    static QStringList DefaultHints();
    // "[hint0;hint1;...]": taken only with both brackets; an empty entry
    // keeps that button's default.
    QString HintArray() const;
    void SetHintArray(const QString& value);
    bool ConfirmDelete() const;
    void SetConfirmDelete(bool value);
    bool XAutoAppend() const;
    void SetXAutoAppend(bool value);
    bool XForcePost() const;
    void SetXForcePost(bool value);
    bool XReadOnly() const;
    void SetXReadOnly(bool value);
    TTipoElemento TipoElemento() const;
    void SetTipoElemento(TTipoElemento value);
    // Hand the dataset to OnSearch so that the search can move it.
    bool MoveDataSet() const;
    void SetMoveDataSet(bool value);
    // This navigator takes the form's configured navigation shortcuts.
    bool MainNavigator() const;
    void SetMainNavigator(bool value);
    // Tab reaches the navigator only as a tab stop (off by default).
    bool TabStop() const;
    void SetTabStop(bool value);

    const TNavClickEvent& BeforeAction() const;
    void SetBeforeAction(TNavClickEvent handler);
    const TNavClickEvent& OnClick() const;
    void SetOnClick(TNavClickEvent handler);
    // Raised by Search with the verb bvSearch and an empty text.
    const TProcExecuteVerb& OnSearch() const;
    void SetOnSearch(TProcExecuteVerb handler);

    // Buttons are never narrower than this (the selection windows use 24).
    int MinButtonWidth() const;
    void SetMinButtonWidth(int value);
    int VisibleButtonCount() const;
    // Width of an ordinary button at the last layout.
    int ButtonWidth() const;
    TExtNavButton* Button(TExtNavigateBtn button) const;
    // The button Left, Right and Space act on.
    TExtNavigateBtn FocusedButton() const;

    // Performs a button's action on the dataset (only with an active data
    // source), then raises OnClick in every case. Errors of the dataset
    // reach the caller.
    void BtnClick(TExtNavigateBtn button);

    void Loaded() override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TExtNavButton;
    friend class TNavDataLink;
    void LayOut();
    void UpdateHints();
    void UpdateEnabling();
    void EditingChanged();
    void ButtonPressed(TExtNavigateBtn button);
    void SetFocusedButton(int index);

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

// The form's configured shortcut for a key: runs the main navigator's
// button, the focused function edit's or grid's verb, or clicks the speed
// button that carries the matching setting's name. True when the key was
// handled. Without a configuration (this system never creates one) nothing
// happens.
bool DispatchConfiguredShortCut(const TAppConfiguration* config, QWidget* form, TShortCut key);
