#include "resources/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, NavigatorHintsInButtonOrder)
{
    const char* hints[] = {"Primer registro",   "Registro anterior", "Registro siguiente", "Ultimo registro",
                           "Insertar registro", "Eliminar registro", "Editar registro",    "Guardar cambios",
                           "Cancelar cambios",  "Volver a leer el registro", "Buscar registro"};
    for (int i = 0; i < int(std::size(hints)); ++i)
        EXPECT_EQ(LoadStr(quint16(sidNavFirst + i)), QString::fromUtf8(hints[i])) << i;
}

TEST(StringTable, TextsKeepTheirAccents)
{
    EXPECT_EQ(LoadStr(sidVerbAdd), QStringLiteral("Añadir"));
    EXPECT_EQ(LoadStr(sidListFormat), QStringLiteral("Formato de lista incorrecto"));
    EXPECT_EQ(LoadStr(sidPropertyOutOfRange).arg(QStringLiteral("TExtPageControl")),
              QStringLiteral("Propiedad TExtPageControl fuera de rango"));
}

// The forms of the selection window ask for 55851 and 58001, which the
// program does not have: they read empty and the form keeps its own texts.
TEST(StringTable, MissingIdentifiersReadEmpty)
{
    for (const quint16 id : {quint16(0), quint16(55851), quint16(58001), quint16(65535)}) {
        EXPECT_TRUE(LoadStr(id).isEmpty()) << id;
        EXPECT_FALSE(HasStr(id)) << id;
    }
    EXPECT_TRUE(HasStr(sidNavSearch));
}

} // namespace
