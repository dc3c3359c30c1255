/*
 * Builds the name table of the evaluator's language: nine keywords plus the built-in function
 * names, each given as a seed with its token and, for a few, its function. On first use, Index()
 * turns the seeds into TKeyWordObject entries with a normalized key. It then sorts them by
 * CompareNameKeys and hashes each key to its position. FindKeyword returns that position, or -1,
 * and KeywordToken reads the token stored there, so positions must come from FindKeyword. The
 * static_asserts tie the seed order to the token numbering at compile time.
 */
#include "evaluator/Keywords.h"

#include "evaluator/Parser.h"
#include "evaluator/Tokenizer.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

// Checks that no argument was given and leaves the result as the caller set it.
void Nada(TEvaluator& evaluator, TEvalValueList& args, TEvalValue&)
{
    evaluator.CheckArgCount(args, {0});
}

void Cierto(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result)
{
    evaluator.CheckArgCount(args, {0});
    result = TEvalValue::FromLogic(true);
}

void Falso(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result)
{
    evaluator.CheckArgCount(args, {0});
    result = TEvalValue::FromLogic(false);
}

// There is one instantiation per type code; each returns its code as a type value and takes no
// arguments.
template <quint8 Code>
void TypeConstant(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result)
{
    evaluator.CheckArgCount(args, {0});
    result = TEvalValue::FromTypeCode(Code);
}

// A row of kSeeds holds the name as written, its token, and the function called for it; fn is null
// for the keywords and for the built-ins that get no function here.
struct TKeywordSeed {
    const char* name;
    quint8 token;
    TEvalBuiltin fn;
};

// The nine keywords first, in token order, then the built-in functions.
constexpr TKeywordSeed kSeeds[] = {
    {"si", tkSi, nullptr},
    {"entonces", tkEntonces, nullptr},
    {"sino", tkSino, nullptr},
    {"mientras", tkMientras, nullptr},
    {"haz", tkHaz, nullptr},
    {"modulo", tkModulo, nullptr},
    {"no", tkNo, nullptr},
    {"y", tkY, nullptr},
    {"o", tkO, nullptr},
    {"nada", tkFunction, Nada},
    {"cierto", tkFunction, Cierto},
    {"falso", tkFunction, Falso},
    {"TNada", tkFunction, TypeConstant<TNada>},
    {"TNumero", tkFunction, TypeConstant<TNumero>},
    {"TTexto", tkFunction, TypeConstant<TTexto>},
    {"TLogico", tkFunction, TypeConstant<TLogico>},
    {"TFecha", tkFunction, TypeConstant<TFecha>},
    {"THora", tkFunction, TypeConstant<THora>},
    {"TFechaHora", tkFunction, TypeConstant<TFechaHora>},
    {"TBloque", tkFunction, TypeConstant<TBloque>},
    {"TVariable", tkFunction, TypeConstant<TVariable>},
    {"TLista", tkFunction, TypeConstant<TLista>},
    {"TRegistro", tkFunction, TypeConstant<TRegistro>},
    {"TTipo", tkFunction, TypeConstant<TTipo>},
    {"EsNada", tkFunction, nullptr},
    {"Tipo", tkFunction, nullptr},
    {"TipoLista", tkFunction, nullptr},
    {"ChequeaTipoItem", tkFunction, nullptr},
    {"EnTexto", tkFunction, nullptr},
    {"EnNumero", tkFunction, nullptr},
    {"TxConvierte", tkFunction, nullptr},
    {"Caracter", tkFunction, nullptr},
    {"Entrecomillar", tkFunction, nullptr},
    {"Clona", tkFunction, nullptr},
    {"Evalúa", tkFunction, nullptr},
    {"ModoExtendido", tkFunction, nullptr},
    {"ResultadoNada", tkFunction, nullptr},
    {"ExisteVariable", tkFunction, nullptr},
    {"DestruirVariable", tkFunction, nullptr},
    {"DuplicarVars", tkFunction, nullptr},
    {"SustituirVars", tkFunction, nullptr},
    {"RenombrarVars", tkFunction, nullptr},
    {"BorrarVars", tkFunction, nullptr},
    {"SetVariablePrefix", tkFunction, nullptr},
    {"GetVariablePrefix", tkFunction, nullptr},
    {"Pi", tkFunction, nullptr},
    {"Abs", tkFunction, nullptr},
    {"Redondeo", tkFunction, nullptr},
    {"Defecto", tkFunction, nullptr},
    {"Exceso", tkFunction, nullptr},
    {"Entero", tkFunction, nullptr},
    {"Decimal", tkFunction, nullptr},
    {"Positivo", tkFunction, nullptr},
    {"Negativo", tkFunction, nullptr},
    {"RedondeoDec", tkFunction, nullptr},
    {"RedondeoFactor", tkFunction, nullptr},
    {"LogxY", tkFunction, nullptr},
    {"Potencia", tkFunction, nullptr},
    {"Min", tkFunction, nullptr},
    {"Max", tkFunction, nullptr},
    {"Formatea", tkFunction, nullptr},
    {"FormateaPrecio", tkFunction, nullptr},
    {"EnLetra", tkFunction, nullptr},
    {"EnLetraM", tkFunction, nullptr},
    {"EnLetraF", tkFunction, nullptr},
    {"LCrea", tkFunction, nullptr},
    {"LTamaño", tkFunction, nullptr},
    {"LAñade", tkFunction, nullptr},
    {"LInserta", tkFunction, nullptr},
    {"LQuita", tkFunction, nullptr},
    {"LBorra", tkFunction, nullptr},
    {"LPosicion", tkFunction, nullptr},
    {"LOrdena", tkFunction, nullptr},
    {"LAplica", tkFunction, nullptr},
    {"LConvierte", tkFunction, nullptr},
    {"LCarga", tkFunction, nullptr},
    {"LGraba", tkFunction, nullptr},
    {"RAñade", tkFunction, nullptr},
    {"TxTamaño", tkFunction, nullptr},
    {"TxRellenaDer", tkFunction, nullptr},
    {"TxRellenaIzq", tkFunction, nullptr},
    {"TxReemplaza", tkFunction, nullptr},
    {"TxSustituye", tkFunction, nullptr},
    {"TxLimpia", tkFunction, nullptr},
    {"TxLimpiaIzq", tkFunction, nullptr},
    {"TxLimpiaDer", tkFunction, nullptr},
    {"TxPosicion", tkFunction, nullptr},
    {"TxIzquierda", tkFunction, nullptr},
    {"TxDerecha", tkFunction, nullptr},
    {"TxDesdeHasta", tkFunction, nullptr},
    {"TxTrozo", tkFunction, nullptr},
    {"TxBorra", tkFunction, nullptr},
    {"TxReplica", tkFunction, nullptr},
    {"TxMayusculas", tkFunction, nullptr},
    {"TxMinusculas", tkFunction, nullptr},
    {"TxPrimeraMayuscula", tkFunction, nullptr},
    {"TxEsNumero", tkFunction, nullptr},
    {"TxEstaVacio", tkFunction, nullptr},
    {"TxCuantasPalabras", tkFunction, nullptr},
    {"TxPalabra", tkFunction, nullptr},
    {"TxRestoPalabras", tkFunction, nullptr},
    {"TxEmpaqueta", tkFunction, nullptr},
    {"TxDesempaqueta", tkFunction, nullptr},
    {"TxQuitaFormato", tkFunction, nullptr},
    {"Intro", tkFunction, nullptr},
    {"Escape", tkFunction, nullptr},
    {"CIFValido", tkFunction, nullptr},
    {"EnEAN", tkFunction, nullptr},
    {"Mensaje", tkFunction, nullptr},
    {"Pregunta", tkFunction, nullptr},
    {"Confirma", tkFunction, nullptr},
    {"Error", tkFunction, nullptr},
    {"EditarVars", tkFunction, nullptr},
    {"VerVars", tkFunction, nullptr},
    {"Inspeccionar", tkFunction, nullptr},
    {"Imprimir", tkFunction, nullptr},
    {"PararImpresion", tkFunction, nullptr},
    {"SiguienteControl", tkFunction, nullptr},
    {"AnteriorControl", tkFunction, nullptr},
    {"UsuarioActual", tkFunction, nullptr},
    {"CumpleRestricción", tkFunction, nullptr},
    {"FechaHoy", tkFunction, nullptr},
    {"FechaHoraActual", tkFunction, nullptr},
    {"HoraActual", tkFunction, nullptr},
    {"FechaEnTexto", tkFunction, nullptr},
    {"FechaEnNúmero", tkFunction, nullptr},
    {"FormateaFecha", tkFunction, nullptr},
    {"FormateaFechaHora", tkFunction, nullptr},
    {"DiferenciaEnDías", tkFunction, nullptr},
    {"DiferenciaEnHoras", tkFunction, nullptr},
    {"HoraEnTexto", tkFunction, nullptr},
    {"HoraEnNúmero", tkFunction, nullptr},
    {"FormateaHoras", tkFunction, nullptr},
    {"EsAñoBisiesto", tkFunction, nullptr},
    {"EsMismoMes", tkFunction, nullptr},
    {"DíasMes", tkFunction, nullptr},
    {"DíasAño", tkFunction, nullptr},
    {"PrimerDíaMes", tkFunction, nullptr},
    {"ÚltimoDíaMes", tkFunction, nullptr},
    {"AnteriorMes", tkFunction, nullptr},
    {"SiguienteMes", tkFunction, nullptr},
    {"DíaDe", tkFunction, nullptr},
    {"MesDe", tkFunction, nullptr},
    {"AñoDe", tkFunction, nullptr},
    {"DíaDeSemana", tkFunction, nullptr},
    {"SemanaDe", tkFunction, nullptr},
    {"TrimestreDe", tkFunction, nullptr},
    {"ConectaBDE", tkFunction, nullptr},
    {"ConectaSQL", tkFunction, nullptr},
    {"Desconecta", tkFunction, nullptr},
    {"ObtListaSQL", tkFunction, nullptr},
    {"Leer", tkFunction, nullptr},
    {"Escribir", tkFunction, nullptr},
    {"CuantosRegistros", tkFunction, nullptr},
    {"EjecutarSQL", tkFunction, nullptr},
    {"ConsultaCampo", tkFunction, nullptr},
    {"ConsultaRegistro", tkFunction, nullptr},
    {"ConsultaLista", tkFunction, nullptr},
    {"ConsultaCuantos", tkFunction, nullptr},
    {"TbTablaSQL", tkFunction, nullptr},
    {"TbConsultaSQL", tkFunction, nullptr},
    {"TbCreaEnMemoria", tkFunction, nullptr},
    {"TbCierra", tkFunction, nullptr},
    {"TbActual", tkFunction, nullptr},
    {"TbEstáVacía", tkFunction, nullptr},
    {"TbEstáAlPrincipio", tkFunction, nullptr},
    {"TbEstáAlFinal", tkFunction, nullptr},
    {"TbAnterior", tkFunction, nullptr},
    {"TbSiguiente", tkFunction, nullptr},
    {"TbPrimero", tkFunction, nullptr},
    {"TbUltimo", tkFunction, nullptr},
    {"TbTamaño", tkFunction, nullptr},
    {"TbAplica", tkFunction, nullptr},
    {"TbPonIndice", tkFunction, nullptr},
    {"TbPosiciona", tkFunction, nullptr},
    {"TbAñade", tkFunction, nullptr},
    {"TbInserta", tkFunction, nullptr},
    {"TbModifica", tkFunction, nullptr},
    {"TbQuita", tkFunction, nullptr},
    {"SeleccionarConsulta", tkFunction, nullptr},
    {"SeleccionarTabla", tkFunction, nullptr},
};

// The keyword count follows from the token range tkSi to tkO inclusive, which the asserts below
// pin at nine.
constexpr int kKeywordCount = tkO - tkSi + 1;

// Evaluated at compile time: seed i must carry tkSi + i in the first nine rows and tkFunction
// after them. Swapping the rows of "y" and "o" would put tkO where tkSi + 7 is expected and fail
// the build.
constexpr bool SeedsMatchTokens()
{
    for (int i = 0; i < static_cast<int>(std::size(kSeeds)); ++i) {
        const quint8 expected = i < kKeywordCount ? static_cast<quint8>(tkSi + i) : static_cast<quint8>(tkFunction);
        if (kSeeds[i].token != expected)
            return false;
    }
    return true;
}

// Adding or removing a name means updating this count, so a row lost or added by an edit stops the
// build.
static_assert(std::size(kSeeds) == 181, "nine keywords and 172 built-in functions");
// The keyword tokens must be consecutive, and tkFunction must follow tkO directly.
static_assert(kKeywordCount == 9 && tkO + 1 == tkFunction, "keyword tokens run from si to o, then functions");
static_assert(SeedsMatchTokens(), "keyword table and token table disagree");

// Holds the sorted lookup table and a hash from each normalized key to its position in that table.
struct TKeywordIndex {
    std::vector<TKeyWordObject> table;
    QHash<QString, int> byKey;

    // Runs once: it builds every entry, sorts them, then indexes them. Indexing must come after
    // sorting so that the stored positions match the table.
    TKeywordIndex()
    {
        for (const TKeywordSeed& seed : kSeeds) {
            const QString name = QString::fromUtf8(seed.name);
            // Name keeps the spelling as written, with case and accents; Key is what sorting and
            // lookups compare.
            table.push_back(TKeyWordObject{name, NormalizeName(name), seed.token, seed.fn});
        }
        // After sorting, positions follow CompareNameKeys rather than seed order, so a position is
        // not a token number; only the Token field says what a name is.
        std::sort(table.begin(), table.end(), [](const TKeyWordObject& a, const TKeyWordObject& b) {
            return CompareNameKeys(a.Key, b.Key) < 0;
        });
        // QHash::insert replaces an existing key, so if two names normalized to the same key, the
        // later position in sorted order would win.
        for (int i = 0; i < static_cast<int>(table.size()); ++i)
            byKey.insert(table[i].Key, i);
    }
};

const TKeywordIndex& Index()
{
    // Built once, on the first call from any of the functions below; C++ makes that first
    // initialization thread-safe.
    static const TKeywordIndex index;
    return index;
}

} // namespace

// The index is static, so the returned reference stays valid for the rest of the run.
const std::vector<TKeyWordObject>& KeywordTable()
{
    return Index().table;
}

int FindKeyword(const QString& key)
{
    // The key is looked up as given, so callers must pass a key that is already normalized; an
    // unknown key gives -1.
    return Index().byKey.value(key, -1);
}

quint8 KeywordToken(int index)
{
    // There is no range check, so the index must be one that FindKeyword returned, and never its
    // -1.
    return Index().table[index].Token;
}

// Returns only the nine keywords, as normalized keys in the table's sorted order.
QStringList KeywordKeys()
{
    QStringList keys;
    for (const TKeyWordObject& entry : KeywordTable()) {
        if (entry.Token != tkFunction)
            keys << entry.Key;
    }
    return keys;
}

// Returns every built-in name in sorted key order, spelled as written when asWritten is true and
// as its key otherwise.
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
    // Relies on the operator tokens running without gaps from tkOpenParen to tkColon.
    for (quint8 token = tkOpenParen; token <= tkColon; ++token)
        symbols << TokenSymbol(token);
    return symbols;
}
