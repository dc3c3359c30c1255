#include "tools/screenshot/NavigationWindows.h"

#include "framework/ExtForm.h"
#include "framework/ExtOtros.h"
#include "framework/LoadPending.h"
#include "navigation/FunctionEdit.h"

#include <vector>

std::unique_ptr<QWidget> CreateFunctionEditSample()
{
    auto form = std::make_unique<TExtForm>();
    form->setWindowTitle(QStringLiteral("Editores con verbos"));
    form->resize(400, 318);
    TFormLoading loading(form.get());
    std::vector<TLoadPending*> built;
    int top = 10;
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
    for (const auto& [style, caption] : styles) {
        auto* edit = row(caption, new TFunctionEdit);
        edit->SetStyleButton(style);
        edit->setText(QStringLiteral("Ana Martínez"));
    }
    auto* window = row("Ventana, buscar y editar:", new TFunctionEdit);
    window->SetStyleButton(sbVentana);
    window->SetVisibleButtons({bvSearch, bvEdit});
    window->setText(QStringLiteral("Begoña Ibáñez Ortiz, cliente de toda la vida"));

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

    auto* combo = new TExtComboBox(form.get());
    combo->addItems({QStringLiteral("Pedidos pendientes"), QStringLiteral("Pedidos servidos")});
    combo->setCurrentIndex(1);
    built.push_back(combo);
    auto* comboEdit = new TComboFunctionEdit;
    row("Combo con verbo:", comboEdit);
    combo->setGeometry(170, top, 220, 22);
    comboEdit->SetComboBox(combo);

    for (TLoadPending* control : built)
        control->Loaded();
    return form;
}
