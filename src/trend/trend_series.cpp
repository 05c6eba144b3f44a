/*
 * Turns the Variable and Source enumerators into fixed display names; a Variable outside the
 * enumerators reads "?", and any Source other than Hart reads "Modbus".
 */
#include "trend/trend_series.h"

namespace kt730::trend {

std::string_view variableName(Variable variable) {
    switch (variable) {
        case Variable::Current:
            return "Current";
        case Variable::PV:
            return "PV";
        case Variable::SV:
            return "SV";
        case Variable::TV:
            return "TV";
        case Variable::QV:
            return "QV";
    }
    return "?";
}

std::string_view sourceName(Source source) { return source == Source::Hart ? "HART" : "Modbus"; }

}  // namespace kt730::trend
