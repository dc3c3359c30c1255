/*
 * Builds, on first use, one process-wide table from kSeeds and looks names up in it. Each seed's
 * UTF-8 name is kept as written and as its NormalizeName key, the entries are sorted by
 * CompareNameKeys, and a hash maps each key to its position after sorting. Next the core's builtin
 * groups attach their routines to the function entries. All the public functions go through
 * Index(), so whichever is called first builds the table; AttachBuiltins can fill further routines
 * later but never adds or moves entries.
 */
#include "evaluator/core/Keywords.h"

#include "evaluator/core/Builtins.h"
#include "evaluator/core/Tokenizer.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

// Name is UTF-8 and may carry accents; NormalizeName turns it into the lookup key.
struct TKeywordSeed {
    const char* name;
    quint8 token;
};

// The nine keywords first, in token order, then the built-in functions.
constexpr TKeywordSeed kSeeds[] = {
    {"si", tkSi},
    {"entonces", tkEntonces},
    {"sino", tkSino},
    {"mientras", tkMientras},
    {"haz", tkHaz},
    {"modulo", tkModulo},
    {"no", tkNo},
    {"y", tkY},
    {"o", tkO},
    {"nada", tkFunction},
    {"cierto", tkFunction},
    {"falso", tkFunction},
    {"TNada", tkFunction},
    {"TNumero", tkFunction},
    {"TTexto", tkFunction},
    {"TLogico", tkFunction},
    {"TFecha", tkFunction},
    {"THora", tkFunction},
    {"TFechaHora", tkFunction},
    {"TBloque", tkFunction},
    {"TVariable", tkFunction},
    {"TLista", tkFunction},
    {"TRegistro", tkFunction},
    {"TTipo", tkFunction},
    {"EsNada", tkFunction},
    {"Tipo", tkFunction},
    {"TipoLista", tkFunction},
    {"ChequeaTipoItem", tkFunction},
    {"EnTexto", tkFunction},
    {"EnNumero", tkFunction},
    {"TxConvierte", tkFunction},
    {"Caracter", tkFunction},
    {"Entrecomillar", tkFunction},
    {"Clona", tkFunction},
    {"Evalúa", tkFunction},
    {"ModoExtendido", tkFunction},
    {"ResultadoNada", tkFunction},
    {"ExisteVariable", tkFunction},
    {"DestruirVariable", tkFunction},
    {"DuplicarVars", tkFunction},
    {"SustituirVars", tkFunction},
    {"RenombrarVars", tkFunction},
    {"BorrarVars", tkFunction},
    {"SetVariablePrefix", tkFunction},
    {"GetVariablePrefix", tkFunction},
    {"Pi", tkFunction},
    {"Abs", tkFunction},
    {"Redondeo", tkFunction},
    {"Defecto", tkFunction},
    {"Exceso", tkFunction},
    {"Entero", tkFunction},
    {"Decimal", tkFunction},
    {"Positivo", tkFunction},
    {"Negativo", tkFunction},
    {"RedondeoDec", tkFunction},
    {"RedondeoFactor", tkFunction},
    {"LogxY", tkFunction},
    {"Potencia", tkFunction},
    {"Min", tkFunction},
    {"Max", tkFunction},
    {"Formatea", tkFunction},
    {"FormateaPrecio", tkFunction},
    {"EnLetra", tkFunction},
    {"EnLetraM", tkFunction},
    {"EnLetraF", tkFunction},
    {"LCrea", tkFunction},
    {"LTamaño", tkFunction},
    {"LAñade", tkFunction},
    {"LInserta", tkFunction},
    {"LQuita", tkFunction},
    {"LBorra", tkFunction},
    {"LPosicion", tkFunction},
    {"LOrdena", tkFunction},
    {"LAplica", tkFunction},
    {"LConvierte", tkFunction},
    {"LCarga", tkFunction},
    {"LGraba", tkFunction},
    {"RAñade", tkFunction},
    {"TxTamaño", tkFunction},
    {"TxRellenaDer", tkFunction},
    {"TxRellenaIzq", tkFunction},
    {"TxReemplaza", tkFunction},
    {"TxSustituye", tkFunction},
    {"TxLimpia", tkFunction},
    {"TxLimpiaIzq", tkFunction},
    {"TxLimpiaDer", tkFunction},
    {"TxPosicion", tkFunction},
    {"TxIzquierda", tkFunction},
    {"TxDerecha", tkFunction},
    {"TxDesdeHasta", tkFunction},
    {"TxTrozo", tkFunction},
    {"TxBorra", tkFunction},
    {"TxReplica", tkFunction},
    {"TxMayusculas", tkFunction},
    {"TxMinusculas", tkFunction},
    {"TxPrimeraMayuscula", tkFunction},
    {"TxEsNumero", tkFunction},
    {"TxEstaVacio", tkFunction},
    {"TxCuantasPalabras", tkFunction},
    {"TxPalabra", tkFunction},
    {"TxRestoPalabras", tkFunction},
    {"TxEmpaqueta", tkFunction},
    {"TxDesempaqueta", tkFunction},
    {"TxQuitaFormato", tkFunction},
    {"Intro", tkFunction},
    {"Escape", tkFunction},
    {"CIFValido", tkFunction},
    {"EnEAN", tkFunction},
    {"Mensaje", tkFunction},
    {"Pregunta", tkFunction},
    {"Confirma", tkFunction},
    {"Error", tkFunction},
    {"EditarVars", tkFunction},
    {"VerVars", tkFunction},
    {"Inspeccionar", tkFunction},
    {"Imprimir", tkFunction},
    {"PararImpresion", tkFunction},
    {"SiguienteControl", tkFunction},
    {"AnteriorControl", tkFunction},
    {"UsuarioActual", tkFunction},
    {"CumpleRestricción", tkFunction},
    {"FechaHoy", tkFunction},
    {"FechaHoraActual", tkFunction},
    {"HoraActual", tkFunction},
    {"FechaEnTexto", tkFunction},
    {"FechaEnNúmero", tkFunction},
    {"FormateaFecha", tkFunction},
    {"FormateaFechaHora", tkFunction},
    {"DiferenciaEnDías", tkFunction},
    {"DiferenciaEnHoras", tkFunction},
    {"HoraEnTexto", tkFunction},
    {"HoraEnNúmero", tkFunction},
    {"FormateaHoras", tkFunction},
    {"EsAñoBisiesto", tkFunction},
    {"EsMismoMes", tkFunction},
    {"DíasMes", tkFunction},
    {"DíasAño", tkFunction},
    {"PrimerDíaMes", tkFunction},
    {"ÚltimoDíaMes", tkFunction},
    {"AnteriorMes", tkFunction},
    {"SiguienteMes", tkFunction},
    {"DíaDe", tkFunction},
    {"MesDe", tkFunction},
    {"AñoDe", tkFunction},
    {"DíaDeSemana", tkFunction},
    {"SemanaDe", tkFunction},
    {"TrimestreDe", tkFunction},
    {"ConectaBDE", tkFunction},
    {"ConectaSQL", tkFunction},
    {"Desconecta", tkFunction},
    {"ObtListaSQL", tkFunction},
    {"Leer", tkFunction},
    {"Escribir", tkFunction},
    {"CuantosRegistros", tkFunction},
    {"EjecutarSQL", tkFunction},
    {"ConsultaCampo", tkFunction},
    {"ConsultaRegistro", tkFunction},
    {"ConsultaLista", tkFunction},
    {"ConsultaCuantos", tkFunction},
    {"TbTablaSQL", tkFunction},
    {"TbConsultaSQL", tkFunction},
    {"TbCreaEnMemoria", tkFunction},
    {"TbCierra", tkFunction},
    {"TbActual", tkFunction},
    {"TbEstáVacía", tkFunction},
    {"TbEstáAlPrincipio", tkFunction},
    {"TbEstáAlFinal", tkFunction},
    {"TbAnterior", tkFunction},
    {"TbSiguiente", tkFunction},
    {"TbPrimero", tkFunction},
    {"TbUltimo", tkFunction},
    {"TbTamaño", tkFunction},
    {"TbAplica", tkFunction},
    {"TbPonIndice", tkFunction},
    {"TbPosiciona", tkFunction},
    {"TbAñade", tkFunction},
    {"TbInserta", tkFunction},
    {"TbModifica", tkFunction},
    {"TbQuita", tkFunction},
    {"SeleccionarConsulta", tkFunction},
    {"SeleccionarTabla", tkFunction},
};

// Works only because the keyword tokens are consecutive; here it gives 9.
constexpr int kKeywordCount = tkO - tkSi + 1;

// Runs at compile time through the static_assert below. Seed i below 9 must carry tkSi + i, so the
// fourth seed, "mientras", must be tkSi + 3; every later seed must be tkFunction.
constexpr bool SeedsMatchTokens()
{
    for (int i = 0; i < static_cast<int>(std::size(kSeeds)); ++i) {
        const quint8 expected = i < kKeywordCount ? static_cast<quint8>(tkSi + i) : static_cast<quint8>(tkFunction);
        if (kSeeds[i].token != expected)
            return false;
    }
    return true;
}

// Adding or removing a built-in means changing this count as well.
static_assert(std::size(kSeeds) == 181, "nine keywords and 172 built-in functions");
// tkFunction must come right after tkO, so token values split cleanly into keywords and functions.
static_assert(kKeywordCount == 9 && tkO + 1 == tkFunction, "keyword tokens run from si to o, then functions");
static_assert(SeedsMatchTokens(), "keyword table and token table disagree");

struct TKeywordIndex {
    // Positions are fixed once the constructor sorts. Later attaching only fills Fn and Run, so an
    // index taken from byKey stays valid.
    std::vector<TKeyWordObject> table;
    QHash<QString, int> byKey;

    TKeywordIndex()
    {
        for (const TKeywordSeed& seed : kSeeds) {
            const QString name = QString::fromUtf8(seed.name);
            // Fn starts null and Run keeps its default, brReaderOnly, until a routine is attached.
            table.push_back(TKeyWordObject{name, NormalizeName(name), seed.token, nullptr});
        }
        // The sort must come before byKey is filled, since byKey stores positions in the sorted
        // order rather than seed order.
        std::sort(table.begin(), table.end(), [](const TKeyWordObject& a, const TKeyWordObject& b) {
            return CompareNameKeys(a.Key, b.Key) < 0;
        });
        for (int i = 0; i < static_cast<int>(table.size()); ++i)
            byKey.insert(table[i].Key, i);
        // Each group function returns the core's entries for one area. If Attach raises here,
        // construction of the static is abandoned and the next call to Index() tries again.
        for (auto group : {ValueBuiltins, NumberBuiltins, TextBuiltins, ListBuiltins, DateBuiltins, HostBuiltins,
                           RestrictionBuiltins}) {
            for (const TBuiltinEntry& builtin : group())
                Attach(builtin);
        }
    }

    // Lookup uses the normalized name, so the spelling in a TBuiltinEntry can differ from the seed
    // in whatever NormalizeName removes. An entry is rejected when its name is unknown (-1), when
    // it names one of the nine keywords, or when the entry already has a routine. So a built-in
    // gets a routine at most once, and keywords never get one.
    void Attach(const TBuiltinEntry& builtin)
    {
        const int index = byKey.value(NormalizeName(QString::fromUtf8(builtin.name)), -1);
        if (index < 0 || table[index].Token != tkFunction || table[index].Fn)
            RaiseInternalError(QStringLiteral("Función interna mal declarada: %1").arg(QString::fromUtf8(builtin.name)));
        table[index].Fn = builtin.fn;
        // Run is copied along with Fn. It tells where the built-in may be called from.
        table[index].Run = builtin.run;
    }
};

// Function-local static: the language builds it once, even if several threads make the first call
// at the same time.
TKeywordIndex& Index()
{
    static TKeywordIndex index;
    return index;
}

} // namespace

const std::vector<TKeyWordObject>& KeywordTable()
{
    return Index().table;
}

// Entries are attached in order. If one raises, the entries before it keep their routines.
void AttachBuiltins(std::span<const TBuiltinEntry> entries)
{
    for (const TBuiltinEntry& entry : entries)
        Index().Attach(entry);
}

// No normalization is done here; the caller must pass a key already run through NormalizeName, or
// names that differ only in case or accents will miss.
int FindKeyword(const QString& key)
{
    return Index().byKey.value(key, -1);
}

// The index must lie in 0..180, for example a non-negative result from FindKeyword.
quint8 KeywordToken(int index)
{
    return Index().table[index].Token;
}

// The nine keys come out in sorted-key order, not in token order.
QStringList KeywordKeys()
{
    QStringList keys;
    for (const TKeyWordObject& entry : KeywordTable()) {
        if (entry.Token != tkFunction)
            keys << entry.Key;
    }
    return keys;
}

// Gives the 172 function names in sorted-key order. asWritten picks Name, with accents; otherwise
// the normalized Key.
QStringList BuiltinNames(bool asWritten)
{
    QStringList names;
    for (const TKeyWordObject& entry : KeywordTable()) {
        if (entry.Token == tkFunction)
            names << (asWritten ? entry.Name : entry.Key);
    }
    return names;
}

QStringList OperatorSymbols()
{
    QStringList symbols;
    // Covers every token from tkOpenParen through tkColon inclusive, so the operator tokens must
    // stay consecutive in that range.
    for (quint8 token = tkOpenParen; token <= tkColon; ++token)
        symbols << TokenSymbol(token);
    return symbols;
}
