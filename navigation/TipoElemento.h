// The kinds of record the applications built on the framework work on. An
// edit, a navigator or a grid names one, and the application's verb handlers
// decide from it what to search, edit or add. Only the count and the order
// matter to stored forms: never insert, remove or reorder a value.
#pragma once

enum TTipoElemento {
    TECombo, TEEmpresa, TEEjercicio, TECuenta, TESubcuenta, TEAsiento,
    TEConcepto, TEDiario, TECentroCoste, TEBanco, TECuentaBancaria, TEFormaPago,
    TEVencimiento, TEDivisa, TEImpuesto, TECliente, TEProveedor, TEAgente,
    TEZona, TERuta, TETarifa, TEOferta, TEPedidoCliente, TEAlbaranCliente,
    TEFacturaCliente, TEAbonoCliente, TERecibo, TERemesa, TEPedidoProveedor, TEAlbaranProveedor,
    TEFacturaProveedor, TEAbonoProveedor, TEPagare, TEArticulo, TEFamilia, TESubfamilia,
    TEMarca, TEModelo, TETalla, TEColor, TEUnidadMedida, TEAlmacen,
    TEUbicacion, TELote, TENumeroSerie, TEInventario, TEMovimientoAlmacen, TETraspaso,
    TERegularizacion, TEEscandallo, TEOrdenFabricacion, TEFase, TEOperacion, TEMaquina,
    TECentroTrabajo, TEOperario, TETurno, TECalendario, TEParteTrabajo, TEIncidencia,
    TEControlCalidad, TEOrdenReparacion, TEAveria, TETecnico, TEEquipo, TEContratoMantenimiento,
    TEGarantia, TEPresupuesto, TERecambio, TEVehiculo, TEMatricula, TEInmueble,
    TEPropietario, TEInquilino, TEContratoAlquiler, TECuota, TEComunidad, TELocal,
    TEPlaza, TESuministro, TELectura, TEHotel, TEHabitacion, TETipoHabitacion,
    TEReserva, TEHuesped, TEEstancia, TETemporada, TERegimen, TEMesa,
    TESalon, TECarta, TEPlato, TEMenu, TEComanda, TECamarero,
    TECaja, TETicket, TETerminal, TEUsuario, TEGrupoUsuarios, TEDepartamento,
    TEEmpleado, TECategoria, TEPais, TEProvincia, TEPoblacion, TECodigoPostal,
    TEIdioma, TETransportista, TEPortes, TEEnvio, TEBulto, TEContacto,
    TEDireccion, TETelefono, TECorreo, TEDocumento, TESerie, TEContador,
    TEInforme, TEFiltro, TEFecha, TEFechaHora, TEHora, TEImporte,
    TEPorcentaje, TECantidad, TEPrecio, TEDescuento, TEComision, TERetencion,
    TEAmortizacion, TEActivoFijo, TEPrestamo, TEPoliza, TEEfecto, TECheque,
    TEApunte, TEConciliacion, TEPresupuestoContable, TEModeloFiscal, TEDeclaracion, TECampana,
    TEPromocion, TEFidelizacion, TETarjeta, TEVale, TEDevolucion, TEReclamacion,
    TEVisita, TETarea, TEAgenda, TEProyecto, TEObra, TECapitulo,
    TEPartida, TEMedicion, TECertificacion, TESubcontrata, TEProduccion, TEConsumo,
    TEMerma, TEEtiqueta, TECodigoBarras, TEImagen, TENota, TEMemo,
    TEOtro, TENo,
};

inline constexpr int kTipoElementoCount = 170;

static_assert(TECombo == 0 && TEAgente == 17 && TEFecha == 122 && TEFechaHora == 123);
static_assert(TENo == kTipoElementoCount - 1, "the list ends with TENo, no element type");
