// The context menu shared by every prepared script editor, with its
// pictures. One instance per process, made on first use and owned by the
// application; each time the menu opens it works on the editor it was
// opened for.
#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

#include <array>
#include <memory>

class QAction;
class TExtPopupMenu;
class TVlSynEdit;

enum TSynEditMenuItem {
    miDeshacer,
    miRehacer,
    miCortar,
    miCopiar,
    miPegar,
    miEliminar,
    miEliminarTodo,
    miSeleccionarTodo,
    miIndentar,
    miDesindentar,
    miBuscar,
    miReemplazar,
    miRepetirBusqueda,
    miRepetirBusquedaAtras,
    miIrA,
};
inline constexpr int kSynEditMenuItemCount = miIrA + 1;

// What the items' enabled states depend on.
struct TSynEditMenuState {
    bool canUndo = false;
    bool canRedo = false;
    bool readOnly = false;
    bool selAvail = false;
    bool canPaste = false;
    bool hasLines = false;
    bool hasSearchText = false;
};

TSynEditMenuState SynEditMenuState(const TVlSynEdit& editor);
bool SynEditMenuItemEnabled(TSynEditMenuItem item, const TSynEditMenuState& state);

class TVlDataModuleSynEdit : public QObject {
    Q_OBJECT
public:
    ~TVlDataModuleSynEdit() override;

    static TVlDataModuleSynEdit& Instance();

    // Items named as their members ("ItemDeshacer", ...).
    TExtPopupMenu* PopupSynEdit() const { return popup_.get(); }
    QAction* Item(TSynEditMenuItem item) const { return items_[item]; }
    const QList<QPixmap>& ImageList() const { return images_; }

    // The editor the menu was last opened for, if it still exists.
    TVlSynEdit* Editor() const;
    // Sets every item's enabled state for Editor().
    void UpdateItems();
    // Carries out an item on Editor().
    void RunItem(TSynEditMenuItem item);

private:
    explicit TVlDataModuleSynEdit(QObject* owner);

    std::unique_ptr<TExtPopupMenu> popup_;
    std::array<QAction*, kSynEditMenuItemCount> items_{};
    QList<QPixmap> images_;
};
