#include "tools/screenshot/FrameworkWindows.h"

#include "framework/ExtButt.h"
#include "framework/ExtForm.h"
#include "framework/ExtPanel.h"
#include "framework/LoadPending.h"

#include <QPainter>

namespace {

QPixmap SampleGlyph()
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGreen, 2));
    painter.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 13), QPoint(14, 3)}));
    return glyph;
}

} // namespace

std::unique_ptr<QWidget> CreateButtonSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Botones"));
    form->resize(392, 190);
    TFormLoading loading(form.get());

    auto* shapes = new TExtPanelAjustable(form.get());
    shapes->setGeometry(0, 0, 392, 70);
    shapes->SetBevelOuter(bvNone);
    shapes->SetPixelsEspacioMargenHor(10);
    shapes->SetPixelsEspacioMargenVer(10);
    shapes->SetPixelsInterEspacioHor(8);
    const std::pair<TButtonShape, const char*> kinds[] = {
        {bsRect, "&Rectángulo"}, {bsTrapezoid, "&Trapecio"}, {bsEllipse, "&Elipse"}, {bsTriangle, "T&riángulo"}};
    for (const auto& [shape, caption] : kinds) {
        auto* button = new TExtSpeedButton(shapes);
        button->SetShape(shape);
        button->setText(QString::fromUtf8(caption));
    }

    auto* line = new TExtBevel(form.get());
    line->setGeometry(8, 74, 376, 2);
    line->SetShape(bsTopLine);

    auto* glyphs = new TExtPanelAjustable(form.get());
    glyphs->setGeometry(0, 80, 392, 70);
    glyphs->SetBevelOuter(bvNone);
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
    row->SetPorcentEspacioMargenHor(15);
    row->SetPorcentEspacioMargenVer(15);
    row->SetPorcentInterEspacioHor(4);
    auto* aceptar = new TExtButton(QStringLiteral("Aceptar"), row);
    aceptar->SetDefault(true);
    aceptar->SetModalResult(mrOk);
    auto* cancelar = new TExtButton(QStringLiteral("Cancelar"), row);
    cancelar->SetCancel(true);
    cancelar->SetModalResult(mrCancel);
    new TExtButton(QStringLiteral("&Detalles >>"), row);

    for (TExtPanelAjustable* panel : {shapes, glyphs, row})
        panel->Loaded();
    return form;
}
