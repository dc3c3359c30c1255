// The small modal dialog in which the user picks one of the technicians the
// connection-parameters document offers.
#pragma once

#include "framework/widgets/ExtForm.h"
#include "launcher/ConnectionParameters.h"

class TExtButton;
class TExtLabel;
class TExtListBox;
class TExtPanel;
class TExtPanelAjustable;

class TFSelectTecnico : public TExtForm {
    Q_OBJECT
public:
    explicit TFSelectTecnico(QWidget* parent = nullptr);

    // Without a selected technician raises "Debe seleccionar un técnico"
    // and the dialog stays open.
    void BotAceptarClick();
    void BotCancelarClick();
    void ListBoxDblClick();

    // The technicians as the dialog offers them: in list order, none
    // selected, the client as high as they need up to the limit.
    void SetTechnicians(const TTechnicianList& technicians);
    // The chosen technician's number; -1 when none is selected.
    int ChosenNumber() const;

private:
    void Layout();

    TTechnicianList technicians_;

    TExtPanel* paLista;
    TExtLabel* laDescripcion;
    TExtListBox* ListBox;
    TExtPanelAjustable* paBotones;
    TExtButton* BotAceptar;
    TExtButton* BotCancelar;
};

// The dialog's client height for `entries` technicians: every entry shows
// without scrolling up to a limit of 324 pixels.
int SelectTecnicoClientHeight(int entries, int itemHeight, int buttonsHeight, int labelHeight, int borderWidth);

// Runs the dialog over `technicians`; returns the modal result and, on
// mrOk, sets `number` to the chosen technician's number.
int SelectTecnico(const TTechnicianList& technicians, int& number);
