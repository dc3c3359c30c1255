// The small modal dialog in which the user picks one of the technicians the
// connection-parameters document offers.
#pragma once

#include "launcher/ConnectionParameters.h"

#include <QDialog>

class QFrame;
class QPushButton;
class TExtLabel;
class TExtListBox;

class TFSelectTecnico : public QDialog {
    Q_OBJECT
public:
    explicit TFSelectTecnico(QWidget* parent = nullptr);

    // Without a selected technician raises "Debe seleccionar un técnico"
    // and the dialog stays open.
    void BotAceptarClick();
    void BotCancelarClick();
    void ListBoxDblClick();

    // Closing by the close box is a cancel as well.
    void reject() override;

private:
    friend int SelectTecnico(const TTechnicianList&, int&);
    void Layout();

    QFrame* paLista;
    TExtLabel* laDescripcion;
    TExtListBox* ListBox;
    QFrame* paBotones;
    QPushButton* BotAceptar;
    QPushButton* BotCancelar;
};

// The dialog's client height for `entries` technicians: every entry shows
// without scrolling up to a limit of 324 pixels.
int SelectTecnicoClientHeight(int entries, int itemHeight, int buttonsHeight, int labelHeight, int borderWidth);

// Runs the dialog over `technicians`; returns the modal result and, on
// mrOk, sets `number` to the chosen technician's number.
int SelectTecnico(const TTechnicianList& technicians, int& number);
