/*
 * The X-macro list below is expanded twice: here into the enum Constant, and in
 * Fptr10Constants.cpp into the name table behind constantByName. Adding one X(name, value) entry
 * therefore makes the constant both usable in code and readable by name. Values repeat across
 * groups (LIBFPTR_PORT_COM, LIBFPTR_DT_STATUS and LIBFPTR_TT_OSN are all 1), so a value means
 * something only together with the call or parameter it goes to. Parameter ids start at 65537,
 * well above 2999. The taxation types are single bits (1, 2, 4, 8).
 */
#pragma once

#include <QString>

#include <optional>

// The constants of the Atol version 10 component. Drivers read them from the
// component by name (IFptr10::constant); the simulator uses them directly.
// The values are this layer's own. Parameter ids are kept clear of the
// fiscal tag numbers (1000..2999), which setParam takes as ids as well.
#define CASH_FPTR10_CONSTANTS(X)                                                                   \
    X(LIBFPTR_OK, 0)                                                                               \
    /* connection settings */                                                                      \
    X(LIBFPTR_SETTING_MODEL, 1)                                                                    \
    X(LIBFPTR_SETTING_PORT, 2)                                                                     \
    X(LIBFPTR_SETTING_COM_FILE, 3)                                                                 \
    X(LIBFPTR_SETTING_BAUDRATE, 4)                                                                 \
    X(LIBFPTR_PORT_COM, 1)                                                                         \
    X(LIBFPTR_PORT_USB, 2)                                                                         \
    X(LIBFPTR_PORT_TCPIP, 3)                                                                       \
    X(LIBFPTR_MODEL_ATOL_AUTO, 500)                                                                \
    X(LIBFPTR_GUI_PARENT_QT, 0)                                                                    \
    X(LIBFPTR_GUI_PARENT_NATIVE, 1)                                                                \
    /* parameters */                                                                               \
    X(LIBFPTR_PARAM_DATA_TYPE, 65537)                                                              \
    X(LIBFPTR_PARAM_FN_DATA_TYPE, 65538)                                                           \
    X(LIBFPTR_PARAM_SERIAL_NUMBER, 65539)                                                          \
    X(LIBFPTR_PARAM_MODEL, 65540)                                                                  \
    X(LIBFPTR_PARAM_MODEL_NAME, 65541)                                                             \
    X(LIBFPTR_PARAM_UNIT_VERSION, 65542)                                                           \
    X(LIBFPTR_PARAM_DATE_TIME, 65543)                                                              \
    X(LIBFPTR_PARAM_SHIFT_STATE, 65544)                                                            \
    X(LIBFPTR_PARAM_SHIFT_NUMBER, 65545)                                                           \
    X(LIBFPTR_PARAM_RECEIPT_TYPE, 65546)                                                           \
    X(LIBFPTR_PARAM_RECEIPT_NUMBER, 65547)                                                         \
    X(LIBFPTR_PARAM_DOCUMENT_NUMBER, 65548)                                                        \
    X(LIBFPTR_PARAM_RECEIPT_SUM, 65549)                                                            \
    X(LIBFPTR_PARAM_FISCAL_SIGN, 65550)                                                            \
    X(LIBFPTR_PARAM_SUM, 65551)                                                                    \
    X(LIBFPTR_PARAM_PAYMENT_TYPE, 65552)                                                           \
    X(LIBFPTR_PARAM_PAYMENT_SUM, 65553)                                                            \
    X(LIBFPTR_PARAM_FN_COUNTERS_TYPE, 65554)                                                       \
    X(LIBFPTR_PARAM_PAYMENTS_SUM_CASH, 65555)                                                      \
    X(LIBFPTR_PARAM_PAYMENTS_SUM_ELECTRONICALLY, 65556)                                            \
    X(LIBFPTR_PARAM_RECEIPTS_COUNT, 65557)                                                         \
    X(LIBFPTR_PARAM_REPORT_TYPE, 65558)                                                            \
    X(LIBFPTR_PARAM_ALIGNMENT, 65559)                                                              \
    X(LIBFPTR_PARAM_TEXT, 65560)                                                                   \
    X(LIBFPTR_PARAM_FREQUENCY, 65561)                                                              \
    X(LIBFPTR_PARAM_DURATION, 65562)                                                               \
    X(LIBFPTR_PARAM_COMMODITY_NAME, 65563)                                                         \
    X(LIBFPTR_PARAM_PRICE, 65564)                                                                  \
    X(LIBFPTR_PARAM_QUANTITY, 65565)                                                               \
    X(LIBFPTR_PARAM_DEPARTMENT, 65566)                                                             \
    X(LIBFPTR_PARAM_TAX_TYPE, 65567)                                                               \
    X(LIBFPTR_PARAM_TAX_SUM, 65568)                                                                \
    X(LIBFPTR_PARAM_RECEIPT_ELECTRONICALLY, 65569)                                                 \
    X(LIBFPTR_PARAM_DOCUMENT_CLOSED, 65570)                                                        \
    X(LIBFPTR_PARAM_DOCUMENT_PRINTED, 65571)                                                       \
    X(LIBFPTR_PARAM_JSON_DATA, 65572)                                                              \
    X(LIBFPTR_PARAM_TAG_VALUE, 65573)                                                              \
    X(LIBFPTR_PARAM_NOMENCLATURE_TYPE, 65574)                                                      \
    X(LIBFPTR_PARAM_GTIN, 65575)                                                                   \
    X(LIBFPTR_PARAM_MARKING_CODE, 65576)                                                           \
    X(LIBFPTR_PARAM_MARKING_CODE_TYPE, 65577)                                                      \
    X(LIBFPTR_PARAM_MARKING_CODE_STATUS, 65578)                                                    \
    X(LIBFPTR_PARAM_MEASUREMENT_UNIT, 65579)                                                       \
    X(LIBFPTR_PARAM_MARKING_PROCESSING_MODE, 65580)                                                \
    X(LIBFPTR_PARAM_MARKING_FRACTIONAL_QUANTITY, 65581)                                            \
    X(LIBFPTR_PARAM_MARKING_CODE_VALIDATION_READY, 65582)                                          \
    X(LIBFPTR_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, 65583)                                  \
    X(LIBFPTR_PARAM_RECEIPT_PAPER_PRESENT, 65584)                                                  \
    /* data types of queryData */                                                                  \
    X(LIBFPTR_DT_STATUS, 1)                                                                        \
    X(LIBFPTR_DT_RECEIPT_STATE, 2)                                                                 \
    X(LIBFPTR_DT_DATE_TIME, 3)                                                                     \
    X(LIBFPTR_DT_MODEL_INFO, 4)                                                                    \
    X(LIBFPTR_DT_SHIFT_STATE, 5)                                                                   \
    X(LIBFPTR_DT_PAYMENT_SUM, 6)                                                                   \
    X(LIBFPTR_DT_CASHIN_SUM, 7)                                                                    \
    X(LIBFPTR_DT_CASHOUT_SUM, 8)                                                                   \
    X(LIBFPTR_DT_CASH_SUM, 9)                                                                      \
    /* data types of fnQueryData */                                                                \
    X(LIBFPTR_FNDT_FN_INFO, 1)                                                                     \
    X(LIBFPTR_FNDT_LAST_RECEIPT, 2)                                                                \
    X(LIBFPTR_FNDT_TOTALS, 3)                                                                      \
    X(LIBFPTR_FNDT_REG_INFO, 4)                                                                    \
    X(LIBFPTR_FNCT_SHIFT, 0)                                                                       \
    X(LIBFPTR_FNCT_NON_NULLABLE, 1)                                                                \
    /* shift states */                                                                             \
    X(LIBFPTR_SS_CLOSED, 0)                                                                        \
    X(LIBFPTR_SS_OPENED, 1)                                                                        \
    X(LIBFPTR_SS_EXPIRED, 2)                                                                       \
    /* receipt types */                                                                            \
    X(LIBFPTR_RT_CLOSED, 0)                                                                        \
    X(LIBFPTR_RT_SELL, 1)                                                                          \
    X(LIBFPTR_RT_SELL_RETURN, 2)                                                                   \
    /* report types */                                                                             \
    X(LIBFPTR_RT_X, 101)                                                                           \
    X(LIBFPTR_RT_CLOSE_SHIFT, 102)                                                                 \
    X(LIBFPTR_RT_DEPARTMENTS, 103)                                                                 \
    /* payment types */                                                                            \
    X(LIBFPTR_PT_CASH, 0)                                                                          \
    X(LIBFPTR_PT_ELECTRONICALLY, 1)                                                                \
    X(LIBFPTR_PT_PREPAID, 2)                                                                       \
    X(LIBFPTR_PT_CREDIT, 3)                                                                        \
    X(LIBFPTR_PT_OTHER, 4)                                                                         \
    /* taxation types (tag 1055) */                                                                \
    X(LIBFPTR_TT_OSN, 1)                                                                           \
    X(LIBFPTR_TT_USN_INCOME, 2)                                                                    \
    X(LIBFPTR_TT_USN_INCOME_OUTCOME, 4)                                                            \
    X(LIBFPTR_TT_ENVD, 8)                                                                          \
    /* VAT of a position */                                                                        \
    X(LIBFPTR_TAX_NO, 1)                                                                           \
    X(LIBFPTR_TAX_VAT0, 2)                                                                         \
    X(LIBFPTR_TAX_VAT10, 3)                                                                        \
    X(LIBFPTR_TAX_VAT20, 4)                                                                        \
    /* text alignment */                                                                           \
    X(LIBFPTR_ALIGNMENT_LEFT, 0)                                                                   \
    X(LIBFPTR_ALIGNMENT_CENTER, 1)                                                                 \
    X(LIBFPTR_ALIGNMENT_RIGHT, 2)                                                                  \
    /* marking */                                                                                  \
    X(LIBFPTR_MCT12_AUTO, 1)                                                                       \
    X(LIBFPTR_IU_PIECE, 0)                                                                         \
    X(LIBFPTR_NT_MEDICINES, 3)                                                                     \
    /* result codes */                                                                             \
    X(LIBFPTR_ERROR_CONNECTION_DISABLED, 1)                                                        \
    X(LIBFPTR_ERROR_NO_CONNECTION, 2)                                                              \
    X(LIBFPTR_ERROR_PORT_NOT_AVAILABLE, 3)                                                         \
    X(LIBFPTR_ERROR_NO_PAPER, 4)                                                                   \
    X(LIBFPTR_ERROR_PRINTER_FAULT, 5)                                                              \
    X(LIBFPTR_ERROR_INVALID_PARAM, 6)                                                              \
    X(LIBFPTR_ERROR_NO_REQUIRED_PARAM, 7)                                                          \
    X(LIBFPTR_ERROR_NOT_SUPPORTED, 8)                                                              \
    X(LIBFPTR_ERROR_DENIED_IN_CLOSED_SHIFT, 9)                                                     \
    X(LIBFPTR_ERROR_DENIED_IN_OPENED_SHIFT, 10)                                                    \
    X(LIBFPTR_ERROR_SHIFT_EXPIRED, 11)                                                             \
    X(LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT, 12)                                                  \
    X(LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT, 13)                                                  \
    X(LIBFPTR_ERROR_EMPTY_RECEIPT, 14)                                                             \
    X(LIBFPTR_ERROR_NOT_ENOUGH_PAYMENT, 15)                                                        \
    X(LIBFPTR_ERROR_CASHLESS_OVERPAYMENT, 16)                                                      \
    X(LIBFPTR_ERROR_NOT_ENOUGH_CASH, 17)                                                           \
    X(LIBFPTR_ERROR_INVALID_JSON, 18)                                                              \
    X(LIBFPTR_ERROR_JSON_TOTALS_MISMATCH, 19)                                                      \
    X(LIBFPTR_ERROR_MARKING_CODE_NOT_CHECKED, 20)                                                  \
    X(LIBFPTR_ERROR_MARKING_VALIDATION_IN_PROGRESS, 21)                                            \
    X(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_STARTED, 22)                                            \
    X(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_READY, 23)                                              \
    X(LIBFPTR_ERROR_NO_DATA, 24)                                                                   \
    X(LIBFPTR_ERROR_CANCELLED_BY_USER, 25)

namespace Fptr10 {

// An unscoped enum over int, so its names convert to int without a cast wherever setParam,
// getParamInt and the like take an id. Repeated values across groups are legal in a C++ enum.
enum Constant : int {
// Turns each entry, for example X(LIBFPTR_OK, 0), into the enumerator LIBFPTR_OK = 0 followed by a
// comma; a trailing comma after the last enumerator is allowed.
#define CASH_FPTR10_ENUM(name, value) name = value,
    // The block comments inside the list are removed before the macro expands, so they add nothing
    // to the enum.
    CASH_FPTR10_CONSTANTS(CASH_FPTR10_ENUM)
#undef CASH_FPTR10_ENUM
};

// The value of a constant by its name; nullopt for a name the component
// does not publish.
std::optional<int> constantByName(const QString &name);

} // namespace Fptr10
