/*
 * Builds navigation-control sample forms for the screenshot tool: one form of function edits in
 * several styles and states, and six page-control forms. The six page forms differ only in how
 * PagesSample's arrange callback sets the control. Widgets are created while a TFormLoading object
 * exists for the form, and each label and control made is recorded in a `built` vector. Once
 * building ends, each recorded widget gets Loaded(), in creation order.
 */
#include "tools/screenshot/NavigationWindows.h"

#include "framework/widgets/ExtForm.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/LoadPending.h"
#include "navigation/ExtTabs.h"
#include "navigation/FunctionEdit.h"

#include <functional>
#include <vector>

std::unique_ptr<QWidget> CreateFunctionEditSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Editores con verbos"));
    form->resize(400, 318);
    // This TFormLoading lives until the function returns, so it is still alive when the Loaded
    // calls at the end run.
    TFormLoading loading(form.get());
    std::vector<TLoadPending*> built;
    int top = 10;
    // row puts a caption label at x 8 and the edit at x 170, 220 wide, at the running `top`. It
    // then moves `top` down by the row height plus an 8-pixel gap. The label is centred on a
    // 13-pixel text height: a 21-high row puts it 4 pixels down, and a 30-high row 8 pixels down.
    const auto row = [&](const char* caption, TFunctionEdit* edit, int height = 21) {
        auto* label = new TExtLabel(form.get());
        label->SetCaption(QString::fromUtf8(caption));
        label->move(8, top + (height - 13) / 2);
        edit->setParent(form.get());
        edit->setGeometry(170, top, 220, height);
        built.push_back(label);
        built.push_back(edit);
        top += height + 8;
        return edit;
    };
    const std::pair<TEditStyleButton, const char*> styles[] = {{sbLinealRectangular, "Rectangular:"},
                                                               {sbVentana, "Ventana:"},
                                                               {sbTrapecio, "Trapecio:"},
                                                               {sbLinealCircular, "Circular:"}};
    // Four rows with the same text, one for each button style listed in `styles`.
    for (const auto& [style, caption] : styles) {
        auto* edit = row(caption, new TFunctionEdit);
        edit->SetStyleButton(style);
        edit->setText(QStringLiteral("Ana Martínez"));
    }
    auto* window = row("Ventana, buscar y editar:", new TFunctionEdit);
    window->SetStyleButton(sbVentana);
    // Only the search and edit buttons are made visible on this edit.
    window->SetVisibleButtons({bvSearch, bvEdit});
    window->setText(QStringLiteral("Begoña Ibáñez Ortiz, cliente de toda la vida"));

    // Passing 30 makes this row taller than the default 21, leaving room for the large buttons it
    // turns on.
    auto* big = row("Botones grandes:", new TFunctionEdit, 30);
    big->SetBotonesGrandes(true);
    big->setText(QStringLiteral("Luis Peña"));

    auto* disabled = row("Inactivo:", new TFunctionEdit);
    disabled->setText(QStringLiteral("Jesús Ortiz"));
    disabled->setEnabled(false);

    auto* date = row("Fecha:", new TFunctionEdit);
    date->SetTipoElemento(TEFecha);
    date->SetVisibleButtons({bvSearch});
    date->setText(QStringLiteral("14/02/2024"));

    // The combo is pushed into `built` before the edit's row, so it gets Loaded before the edit.
    auto* combo = new TExtComboBox(form.get());
    combo->addItems({QStringLiteral("Pedidos pendientes"), QStringLiteral("Pedidos servidos")});
    combo->setCurrentIndex(1);
    built.push_back(combo);
    auto* comboEdit = new TComboFunctionEdit;
    row("Combo con verbo:", comboEdit);
    // row has already advanced `top`, so the combo sits under its edit. The last edit row starts
    // at 251, which puts the combo at 280, ending at 302, inside the 318-high form.
    combo->setGeometry(170, top, 220, 22);
    // The edit is linked to the combo only after both exist and are placed.
    comboEdit->SetComboBox(combo);

    for (TLoadPending* control : built)
        control->Loaded();
    return form;
}

namespace {

// A form holding one page control whose sheets each show a label and an
// edit; `arrange` sets the control up before the form completes loading.
std::unique_ptr<QWidget> PagesSample(const char* title, QSize size, const QStringList& captions,
                                     const std::function<void(TExtPageControl&)>& arrange)
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QString::fromUtf8(title));
    form->resize(size);
    std::vector<TLoadPending*> built;
    // Declared outside the block so the page control can still be reached after the loading scope
    // ends.
    TExtPageControl* pages;
    {
        // This scope closes before any Loaded call, while `arrange` still runs inside it.
        TFormLoading loading(form.get());
        pages = new TExtPageControl(form.get());
        // The control fills the form less an 8-pixel margin on each side: 420 by 170 gives 404 by
        // 154.
        pages->setGeometry(8, 8, size.width() - 16, size.height() - 16);
        for (const QString& caption : captions) {
            auto* sheet = new TExtTabSheet(pages);
            sheet->SetCaption(caption);
            auto* label = new TExtLabel(sheet);
            label->SetCaption(QStringLiteral("Contenido de «%1»:").arg(caption));
            label->move(8, 10);
            auto* edit = new TExtEdit(sheet);
            edit->setGeometry(8, 28, 160, 21);
            edit->setText(caption);
            built.push_back(label);
            built.push_back(edit);
        }
        // arrange runs after every sheet exists, so an active index such as 5 in the rows sample
        // names a real sheet.
        arrange(*pages);
    }
    for (TLoadPending* control : built)
        control->Loaded();
    // The page control gets Loaded last, after every label and edit on its sheets.
    pages->Loaded();
    return form;
}

// Two-sheet caption list, used only by the bottom-tab sample; the other samples use four sheets or
// their own eight.
const QStringList kErrorSheets{QStringLiteral("Parámetros"), QStringLiteral("Registro")};
const QStringList kFourSheets{QStringLiteral("General"), QStringLiteral("Direcciones"), QStringLiteral("Contactos"),
                              QStringLiteral("Notas")};

} // namespace

std::unique_ptr<QWidget> CreatePagesTopSample()
{
    return PagesSample("Pestañas arriba, justificadas", {420, 170}, kFourSheets,
                       [](TExtPageControl& pages) { pages.SetActivePageIndex(1); });
}

std::unique_ptr<QWidget> CreatePagesBottomSample()
{
    return PagesSample("Pestañas abajo", {420, 170}, kErrorSheets,
                       [](TExtPageControl& pages) { pages.SetTabPosition(tpBottom); });
}

std::unique_ptr<QWidget> CreatePagesLeftSample()
{
    // The left-tab form is twice as tall as the others, 340 pixels, with the third sheet active.
    return PagesSample("Pestañas a la izquierda", {420, 340}, kFourSheets, [](TExtPageControl& pages) {
        pages.SetTabPosition(tpLeft);
        pages.SetActivePageIndex(2);
    });
}

std::unique_ptr<QWidget> CreatePagesButtonsSample()
{
    return PagesSample("Pestañas como botones", {420, 170}, kFourSheets,
                       [](TExtPageControl& pages) { pages.SetStyle(tsButtons); });
}

std::unique_ptr<QWidget> CreatePagesFlatSample()
{
    return PagesSample("Pestañas como botones planos", {420, 170}, kFourSheets, [](TExtPageControl& pages) {
        pages.SetStyle(tsFlatButtons);
        pages.SetActivePageIndex(3);
    });
}

std::unique_ptr<QWidget> CreatePagesRowsSample()
{
    const QStringList captions{QStringLiteral("Uno"),  QStringLiteral("Dos"),   QStringLiteral("Tres"),
                               QStringLiteral("Cuatro"), QStringLiteral("Cinco"), QStringLiteral("Seis"),
                               QStringLiteral("Siete"), QStringLiteral("Ocho")};
    // Eight short captions in a 320-wide form, with justification off and multi-line on. Three is
    // passed to SetLineasMultiLine, and sheet index 5, the sixth, is active.
    return PagesSample("Tres filas de pestañas", {320, 200}, captions, [](TExtPageControl& pages) {
        pages.SetTabJustify(false);
        pages.SetMultiLine(true);
        pages.SetLineasMultiLine(3);
        pages.SetActivePageIndex(5);
    });
}
