/*
 * A modal list of technicians. SelectTecnico fills the dialog with SetTechnicians, shows it and,
 * on OK, reads back the chosen number. The list keeps the order it was given, so a row's index is
 * also its position in technicians_, which ChosenNumber relies on. Both Aceptar and a double click
 * refuse to close without a selection.
 */
#include "launcher/SelectTecnico.h"

#include "framework/widgets/DesignFont.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/ExtPanel.h"
#include "framework/widgets/LoadPending.h"

#include <QGuiApplication>
#include <QListWidgetItem>
#include <QScreen>

#include <algorithm>

namespace {

// The width of the button row, which spans the dialog: the two buttons
// land at (33, 5) 74 x 26 and (115, 5) 75 x 26.
constexpr int kClientWidth = 223;

} // namespace

TFSelectTecnico::TFSelectTecnico(QWidget* parent) : TExtForm(parent)
{
    Layout();
}

void TFSelectTecnico::Layout()
{
    TFormLoading loading(this);
    setWindowTitle(QStringLiteral("Selecccione un técnico"));
    setFont(DesignFont());
    // Sized for one entry until SetTechnicians runs: 16 + 36 + 16 + 2 × 5 + 6 = 84.
    resize(kClientWidth, SelectTecnicoClientHeight(1, 16, 36, 16, 5));

    paLista = new TExtPanel(this);
    paLista->setObjectName(QStringLiteral("paLista"));
    paLista->SetBevelOuter(bvNone);
    paLista->SetBorderWidth(5);
    laDescripcion = new TExtLabel(paLista);
    laDescripcion->setObjectName(QStringLiteral("laDescripcion"));
    // Fixed at 16 pixels, the caption height that SetTechnicians counts.
    laDescripcion->SetAutoSize(false);
    laDescripcion->resize(laDescripcion->width(), 16);
    laDescripcion->SetAlign(alTop);
    laDescripcion->setFont(DesignFont(true));
    laDescripcion->SetCaption(QStringLiteral("Técnicos"));
    ListBox = new TExtListBox(paLista);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->SetAlign(alClient);
    ListBox->setFont(DesignFont(true, 13));
    ListBox->SetItemHeight(16);
    ListBox->SetSorted(false);
    ListBox->SetOnDblClick([this] { ListBoxDblClick(); });
    // A long name is cut with "…" to the list's width, never scrolled sideways.
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox->setTextElideMode(Qt::ElideRight);

    paBotones = new TExtPanelAjustable(this);
    paBotones->setObjectName(QStringLiteral("paBotones"));
    paBotones->resize(paBotones->width(), 36);
    SetControlAlign(paBotones, alBottom);
    paBotones->SetTipoOrientacion(toHorizontal);
    paBotones->SetNumFilas(1);
    paBotones->SetAjusteTipo(taTotal);
    paBotones->SetPorcentEspacioMargenHor(15);
    paBotones->SetPorcentEspacioMargenVer(15);
    paBotones->SetPorcentInterEspacioHor(4);
    BotAceptar = new TExtButton(QStringLiteral("Aceptar"), paBotones);
    BotAceptar->setObjectName(QStringLiteral("BotAceptar"));
    BotAceptar->SetOnClick([this](QObject*) { BotAceptarClick(); });
    BotCancelar = new TExtButton(QStringLiteral("Cancelar"), paBotones);
    BotCancelar->setObjectName(QStringLiteral("BotCancelar"));
    BotCancelar->SetOnClick([this](QObject*) { BotCancelarClick(); });
    SetControlAlign(paLista, alClient);

    paLista->Loaded();
    laDescripcion->Loaded();
    ListBox->Loaded();
    paBotones->Loaded();
}

void TFSelectTecnico::BotAceptarClick()
{
    // Raising leaves before the modal result is set, so the dialog stays open with no choice made.
    if (ListBox->ItemIndex() < 0)
        RaiseVlException(QStringLiteral("Debe seleccionar un técnico"));
    SetModalResult(mrOk);
}

void TFSelectTecnico::BotCancelarClick()
{
    SetModalResult(mrCancel);
}

void TFSelectTecnico::ListBoxDblClick()
{
    // Goes through the same selection check as Aceptar.
    BotAceptarClick();
}

int SelectTecnicoClientHeight(int entries, int itemHeight, int buttonsHeight, int labelHeight, int borderWidth)
{
    // Capped at 324. With the dialog's sizes the formula is 16 × entries + 68, so up to 16 entries
    // fit and more make the list scroll; 20 entries would need 388.
    return std::min(324, entries * itemHeight + buttonsHeight + labelHeight + 2 * borderWidth + 6);
}

void TFSelectTecnico::SetTechnicians(const TTechnicianList& technicians)
{
    // Kept so that ChosenNumber can map the selected row back to its number.
    technicians_ = technicians;
    // Uses the controls' actual heights and border, so the height follows any change made to them
    // in Layout.
    const QSize client(width(), SelectTecnicoClientHeight(int(technicians.size()), ListBox->ItemHeight(),
                                                          paBotones->height(), laDescripcion->height(),
                                                          paLista->BorderWidth()));
    // A dialog border: the user does not resize it.
    SetMinSize(QPoint(client.width(), client.height()));
    SetMaxSize(QPoint(client.width(), client.height()));
    resize(client);
    // Centred after the resize, so the new height is taken into account.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ListBox->clear();
    for (const TTechnician& technician : technicians) {
        auto* item = new QListWidgetItem(technician.name, ListBox);
        item->setToolTip(technician.name);
        // No width of its own: each row is as wide as the list, and the
        // view elides what does not fit.
        item->setSizeHint(QSize(0, ListBox->ItemHeight()));
    }
}

int TFSelectTecnico::ChosenNumber() const
{
    const int index = ListBox->ItemIndex();
    // -1 without a selection; otherwise the number at the same position in the given list.
    return index < 0 ? -1 : technicians_[index].number;
}

int SelectTecnico(const TTechnicianList& technicians, int& number)
{
    TFSelectTecnico dialog;
    dialog.SetTechnicians(technicians);
    const TModalResult result = dialog.ShowModal();
    // `number` is left untouched unless the user confirmed.
    if (result == mrOk)
        number = dialog.ChosenNumber();
    return result;
}
