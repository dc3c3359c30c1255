#include "launcher/SelectTecnico.h"

#include "framework/Exceptions.h"
#include "framework/ExtOtros.h"
#include "framework/ModalResult.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kClientWidth = 250;
constexpr int kBorderWidth = 5;
constexpr int kLabelHeight = 16;
constexpr int kItemHeight = 16;
constexpr int kButtonsHeight = 36;

} // namespace

TFSelectTecnico::TFSelectTecnico(QWidget* parent) : QDialog(parent)
{
    Layout();
}

void TFSelectTecnico::Layout()
{
    setWindowTitle(QStringLiteral("Selecccione un técnico"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* client = new QVBoxLayout(this);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    paLista = new QFrame(this);
    paLista->setObjectName(QStringLiteral("paLista"));
    auto* lista = new QVBoxLayout(paLista);
    lista->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    lista->setSpacing(0);
    laDescripcion = new TExtLabel(paLista);
    laDescripcion->setObjectName(QStringLiteral("laDescripcion"));
    laDescripcion->SetAutoSize(false);
    laDescripcion->setFixedHeight(kLabelHeight);
    laDescripcion->SetCaption(QStringLiteral("Técnicos"));
    QFont bold = laDescripcion->font();
    bold.setBold(true);
    laDescripcion->setFont(bold);
    ListBox = new TExtListBox(paLista);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    QFont listFont = ListBox->font();
    listFont.setBold(true);
    listFont.setPixelSize(13);
    ListBox->setFont(listFont);
    ListBox->SetItemHeight(kItemHeight);
    ListBox->SetSorted(false);
    ListBox->SetOnDblClick([this] { ListBoxDblClick(); });
    lista->addWidget(laDescripcion);
    lista->addWidget(ListBox, 1);

    paBotones = new QFrame(this);
    paBotones->setObjectName(QStringLiteral("paBotones"));
    paBotones->setFixedHeight(kButtonsHeight);
    BotAceptar = new QPushButton(QStringLiteral("Aceptar"), paBotones);
    BotAceptar->setObjectName(QStringLiteral("BotAceptar"));
    BotCancelar = new QPushButton(QStringLiteral("Cancelar"), paBotones);
    BotCancelar->setObjectName(QStringLiteral("BotCancelar"));
    connect(BotAceptar, &QPushButton::clicked, this, [this] { BotAceptarClick(); });
    connect(BotCancelar, &QPushButton::clicked, this, [this] { BotCancelarClick(); });
    auto* botones = new QHBoxLayout(paBotones);
    botones->setContentsMargins(38, 5, 38, 5);
    botones->setSpacing(10);
    botones->addWidget(BotAceptar);
    botones->addWidget(BotCancelar);

    client->addWidget(paLista, 1);
    client->addWidget(paBotones);

    laDescripcion->Loaded();
    ListBox->Loaded();
}

void TFSelectTecnico::BotAceptarClick()
{
    if (ListBox->ItemIndex() < 0)
        RaiseVlException(QStringLiteral("Debe seleccionar un técnico"));
    done(mrOk);
}

void TFSelectTecnico::BotCancelarClick()
{
    done(mrCancel);
}

void TFSelectTecnico::ListBoxDblClick()
{
    BotAceptarClick();
}

void TFSelectTecnico::reject()
{
    done(mrCancel);
}

int SelectTecnicoClientHeight(int entries, int itemHeight, int buttonsHeight, int labelHeight, int borderWidth)
{
    return std::min(324, entries * itemHeight + buttonsHeight + labelHeight + 2 * borderWidth + 6);
}

int SelectTecnico(const TTechnicianList& technicians, int& number)
{
    TFSelectTecnico dialog;
    dialog.setFixedSize(kClientWidth,
                        SelectTecnicoClientHeight(int(technicians.size()), dialog.ListBox->ItemHeight(),
                                                  dialog.paBotones->height(), dialog.laDescripcion->height(),
                                                  kBorderWidth));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    for (const TTechnician& technician : technicians)
        dialog.ListBox->addItem(technician.name);
    const int result = dialog.exec();
    if (result == mrOk)
        number = technicians[dialog.ListBox->ItemIndex()].number;
    return result;
}
