/*
 * Builds three sample windows of the framework's wrapped widgets for the screenshot tool, each
 * returned as an owned top-level widget. The two forms create every child with the form or a panel
 * as its parent while a TFormLoading object is alive, and call Loaded on the panels or controls
 * only after all their properties are set. The popup menu needs no such step. SampleGlyph draws
 * the single 16 by 16 picture that serves both as a button glyph and as a menu icon.
 */
#include "tools/screenshot/FrameworkWindows.h"

#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/ExtPanel.h"
#include "framework/widgets/ExtPopupMenu.h"
#include "framework/widgets/LoadPending.h"

#include <QPainter>

namespace {

QPixmap SampleGlyph()
{
    // A new pixmap's contents are undefined, so it is filled transparent before drawing.
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGreen, 2));
    // The polyline through (2,8), (6,13) and (14,3) is drawn 2 pixels wide in dark green,
    // antialiased.
    painter.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 13), QPoint(14, 3)}));
    return glyph;
}

} // namespace

std::unique_ptr<QWidget> CreateButtonSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Botones"));
    form->resize(392, 190);
    // loading stays alive until the function returns, so the Loaded calls at the end also run
    // while it is in scope.
    TFormLoading loading(form.get());

    // Top strip, 70 pixels high: 10-pixel margins and 8 pixels between buttons, with one speed
    // button for each shape in kinds.
    auto* shapes = new TExtPanelAjustable(form.get());
    shapes->setGeometry(0, 0, 392, 70);
    shapes->SetBevelOuter(bvNone);
    shapes->SetPixelsEspacioMargenHor(10);
    shapes->SetPixelsEspacioMargenVer(10);
    shapes->SetPixelsInterEspacioHor(8);
    // & marks the accelerator letter; T is already Trapecio's, so Triángulo uses r.
    const std::pair<TButtonShape, const char*> kinds[] = {
        {bsRect, "&Rectángulo"}, {bsTrapezoid, "&Trapecio"}, {bsEllipse, "&Elipse"}, {bsTriangle, "T&riángulo"}};
    for (const auto& [shape, caption] : kinds) {
        auto* button = new TExtSpeedButton(shapes);
        button->SetShape(shape);
        button->setText(QString::fromUtf8(caption));
    }

    auto* line = new TExtBevel(form.get());
    // The 2-pixel line at y 74 lies in the gap between the shape panel, which ends at 70, and the
    // glyph panel, which starts at 80.
    line->setGeometry(8, 74, 376, 2);
    line->SetShape(bsTopLine);

    auto* glyphs = new TExtPanelAjustable(form.get());
    glyphs->setGeometry(0, 80, 392, 70);
    glyphs->SetBevelOuter(bvNone);
    // Two rows filled with whole buttons, 4 pixels apart, hold the glyph, checked, disabled and
    // bit buttons.
    glyphs->SetNumFilas(2);
    glyphs->SetLlenarFilaConBotonesEnteros(true);
    glyphs->SetPixelsEspacioMargenHor(10);
    glyphs->SetPixelsInterEspacioHor(8);
    glyphs->SetPixelsInterEspacioVer(4);
    auto* buscar = new TExtSpeedButton(glyphs);
    buscar->setText(QStringLiteral("&Buscar"));
    buscar->SetGlyph(SampleGlyph());
    auto* flat = new TExtSpeedButton(glyphs);
    flat->setText(QStringLiteral("Plano"));
    flat->SetFlat(false);
    auto* down = new TExtSpeedButton(glyphs);
    down->setText(QStringLiteral("Pulsado"));
    down->setCheckable(true);
    down->setChecked(true);
    auto* disabled = new TExtTimerButton(glyphs);
    disabled->setText(QStringLiteral("Inactivo"));
    disabled->setEnabled(false);
    auto* bitBtn = new TExtBitBtn(glyphs);
    bitBtn->setText(QStringLiteral("&Aplicar"));
    bitBtn->SetGlyph(SampleGlyph());

    auto* row = new TExtPanelAjustable(form.get());
    row->setGeometry(0, 154, 392, 36);
    // Margins and gaps here are given as percentages rather than pixels.
    row->SetPorcentEspacioMargenHor(15);
    row->SetPorcentEspacioMargenVer(15);
    row->SetPorcentInterEspacioHor(4);
    auto* aceptar = new TExtButton(QStringLiteral("Aceptar"), row);
    // Aceptar is the default button with result mrOk, Cancelar is the cancel button with mrCancel,
    // and the third button sets no result.
    aceptar->SetDefault(true);
    aceptar->SetModalResult(mrOk);
    auto* cancelar = new TExtButton(QStringLiteral("Cancelar"), row);
    cancelar->SetCancel(true);
    cancelar->SetModalResult(mrCancel);
    new TExtButton(QStringLiteral("&Detalles >>"), row);

    // Each panel is told it has loaded only after all its buttons exist.
    for (TExtPanelAjustable* panel : {shapes, glyphs, row})
        panel->Loaded();
    return form;
}

std::unique_ptr<QWidget> CreatePopupMenuSample()
{
    auto menu = std::make_unique<TExtPopupMenu>();
    menu->setWindowTitle(QStringLiteral("Menú contextual"));
    menu->addAction(QIcon(SampleGlyph()), QStringLiteral("&Buscar"));
    // The text after the tab is shown as the shortcut column.
    QAction* selected = menu->addAction(QStringLiteral("&Modificar\tCtrl+M"));
    QAction* disabled = menu->addAction(QStringLiteral("&Borrar"));
    disabled->setEnabled(false);
    menu->addSeparator();
    QAction* checked = menu->addAction(QStringLiteral("Ver &filtro"));
    checked->setCheckable(true);
    checked->setChecked(true);
    menu->addAction(QStringLiteral("Ver &todos"))->setCheckable(true);
    QMenu* sub = menu->addMenu(QStringLiteral("&Ordenar por"));
    sub->addAction(QStringLiteral("Código"));
    sub->addAction(QStringLiteral("Nombre"));
    // Marks Modificar as the highlighted item, so the picture shows a selection.
    menu->setActiveAction(selected);
    return menu;
}

std::unique_ptr<QWidget> CreateControlsSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Controles"));
    form->resize(360, 230);
    // loading is still alive when the controls' Loaded calls run at the end.
    TFormLoading loading(form.get());

    auto* label = new TExtLabel(form.get());
    label->SetCaption(QStringLiteral("Descripción del artículo:"));
    label->move(8, 10);
    auto* edit = new TExtEdit(form.get());
    edit->setGeometry(150, 6, 178, 21);
    edit->setText(QStringLiteral("Tornillo de cabeza hexagonal"));
    auto* button = new TExtSpeedButton(form.get());
    // The edit spans from 150 to 328, so the button at 330 sits 2 pixels to its right, and
    // SetEditButton links the two.
    button->setGeometry(330, 6, 21, 21);
    button->setText(QStringLiteral("..."));
    edit->SetEditButton(button);
    auto* list = new TExtListBox(form.get());
    list->setGeometry(8, 36, 160, 110);
    list->SetItemHeight(16);
    for (const char* item : {"Ana Martínez", "Luis Peña", "Begoña Ibáñez", "Jesús Ortiz"})
        list->addItem(QString::fromUtf8(item));
    list->SetItemIndex(1);
    auto* combo = new TExtComboBox(form.get());
    combo->setGeometry(176, 36, 176, 22);
    combo->addItem(QStringLiteral("Pedidos pendientes"));
    auto* memo = new TExtMemo(form.get());
    memo->setGeometry(176, 64, 176, 82);
    memo->setPlainText(QStringLiteral("Llamar al cliente antes de\nenviar el técnico."));
    auto* progress = new TExtProgressBar(form.get());
    progress->setGeometry(8, 156, 344, 16);
    progress->SetPosition(60);
    auto* wrapped = new TExtLabel(form.get());
    wrapped->setGeometry(8, 180, 344, 40);
    wrapped->SetWordWrap(true);
    wrapped->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    wrapped->SetCaption(QStringLiteral("Descargando : 976 KB de 2441 KB, una etiqueta centrada que parte sus líneas."));
    // The list is given its element type because the controls are of different classes; each
    // converts to TLoadPending*, which a bare braced list could not deduce.
    for (TLoadPending* control : std::initializer_list<TLoadPending*>{label, edit, list, combo, memo, progress, wrapped})
        control->Loaded();
    return form;
}
