/*
 * Holds the built-in table of engine trouble codes and the two lookups over it. BuiltinCodeCount
 * and BuiltinCodeAt expose the table by index in declaration order. BuiltinCodeDescription scans
 * it linearly for an exact match and returns the first hit. LookupCodeDescription picks the
 * source. With the database option it asks only the given CodeDatabase and never falls back to the
 * table. Otherwise the table answers for engine modules, and every other module gets an empty
 * text.
 */
#include "diag/CodeDescriptions.h"

#include <iterator>

#include "diag/CodeDatabase.h"

namespace tw {

namespace {

// Engine codes: two- and three-digit forms first, then the four-digit forms.
// The texts are the ones the program has always shown, spelling included.
const BuiltinCode kBuiltinCodes[] = {
    {"11", "CAMSHAFT POSITION SENSOR"},
    {"12", "MASS AIRFLOW SENSOR"},
    {"13", "COOLANT TEMPERATURE SENSOR"},
    {"14", "VEHICLE SPEED SENSOR"},
    {"15", "MIXTURE RATIO TOO LEAN"},
    {"21", "NO IGNITION SIGNAL"},
    {"22", "FUEL PUMP"},
    {"23", "IDLE SWITCH SIGNAL OPEN CIRCUIT"},
    {"24", "PARK/NEUTRAL SWITCH MALFUNCTION"},
    {"25", "IDLE AIR CONTROL VALVE"},
    {"26", "BOOST PRESSURE SENSOR"},
    {"28", "COOLING FAN CIRCUIT (OVERHEAT)"},
    {"29", "FUEL SYSTEM RICH"},
    {"31", "ECM MALFUNCTION"},
    {"32", "EGR MALFUNCTION"},
    {"33", "FRONT HEATED OXYGEN SENSOR"},
    {"34", "KNOCK SENSOR"},
    {"35", "EGR TEMPERATURE SENSOR"},
    {"36", "EGR BACKPRESSURE TRANSDUCER"},
    {"37", "CLOSED LOOP CONTROL"},
    {"41", "INTAKE AIR TEMPERATURE SENSOR"},
    {"42", "FUEL TEMPERATURE SENSOR"},
    {"43", "THROTTLE POSITION SENSOR"},
    {"44", "NO DTC STORED IN ECU"},
    {"45", "INJECTION LEAK"},
    {"51", "INJECTOR CIRCUIT"},
    {"53", "OXYGEN SENSOR"},
    {"54", "A/T SIGNAL"},
    {"55", "NO MALFUNCTION"},
    {"63", "NO. 6 CYLINDER MISFIRE"},
    {"64", "NO. 5 CYLINDER MISFIRE"},
    {"65", "NO. 4 CYLINDER MISFIRE"},
    {"66", "NO. 3 CYLINDER MISFIRE"},
    {"67", "NO. 2 CYLINDER MISFIRE"},
    {"68", "NO. 1 CYLINDER MISFIRE"},
    {"71", "MULTIPLE CYLINDER MISFIRE (RANDOM)"},
    {"72", "CATALYST MALFUNCTION"},
    {"74", "EVAP PRESSURE SENSOR"},
    {"75", "EVAP LEAK"},
    {"76", "FUEL INJECTION SYSTEM MALFUNCTION"},
    {"77", "REAR HEATED OXYGEN SENSOR"},
    {"81", "VACUUM CUT BYPASS VALVE"},
    {"82", "CRANKSHAFT POSITION SENSOR"},
    {"84", "A/T DIAGNOSTIC COMMUNICATION CIRCUIT"},
    {"85", "VTC SOLENOID VALVE"},
    {"87", "EVAP CANISTER PURGE CONTROL"},
    {"91", "FRONT HEATED OXYGEN SENSOR"},
    {"94", "TCC SOLENOID VALVE"},
    {"95", "CRANKSHAFT POSITION SENSOR"},
    {"98", "ENGINE COOLANT TEMPERATURE SENSOR"},
    {"101", "CAMSHAFT SENSOR"},
    {"103", "PARK/NEUTRAL SWITCH"},
    {"105", "EGR AND CANISTER CONTROL VALVE"},
    {"108", "EVAP VOLUME CONTROL"},
    {"0101", "CAMSHAFT POSITION SENSOR"},
    {"0102", "MASS AIRFLOW SENSOR"},
    {"0103", "COOLANT TEMPERATURE SENSOR"},
    {"0104", "VEHICLE SPEED SENSOR"},
    {"0111", "EVAP PURGE FLOW/MON"},
    {"0114", "SELF SYSTEM DIAG-RICH"},
    {"0115", "SELF SYSTEM DIAG-LEAN"},
    {"0201", "INGITION SIGNAL PRIMARY"},
    {"0203", "CLOSED THROTTLE POSITION SW"},
    {"0205", "IACV-AAC VALVE"},
    {"0208", "OVER HEAT"},
    {"0213", "EVAP SYSTEM"},
    {"0214", "PURGE VOLUME CONTROL VALVE"},
    {"0301", "ECM"},
    {"0302", "EGR SYSTEM"},
    {"0303", "FRONT O2 SENSOR"},
    {"0304", "KNOCK SENSOR"},
    {"0305", "EGR TEMPERATURE SENSOR"},
    {"0306", "EGRC-BPT VALVE"},
    {"0307", "CLOSED LOOP"},
    {"0309", "VENT CONTROL VALVE"},
    {"0311", "VACUUM CUT VALVE BYPASS VALVE"},
    {"0312", "EVAP SYSTEM PURGE CONTROL VALVE"},
    {"0401", "INTAKE AIR TEMPERATURE SENSOR"},
    {"0402", "TANK FUEL TEMPERATURE SENSOR"},
    {"0403", "THROTTLE POSITION SENSOR"},
    {"0409", "FRONT OXYGEN SENSOR"},
    {"0410", "FRONT OXYGEN SENSOR"},
    {"0411", "FRONT OXYGEN SENSOR"},
    {"0412", "FRONT OXYGEN SENSOR"},
    {"0503", "FRONT OXYGEN SENSOR"},
    {"0505", "NO MALFUNCTION"},
    {"0510", "REAR OXYGEN SENSOR"},
    {"0511", "REAR OXYGEN SENSOR"},
    {"0512", "REAR OXYGEN SENSOR"},
    {"0514", "EGR SYSTEM"},
    {"0605", "CYLINDER #4 MISFIRE"},
    {"0606", "CYLINDER #3 MISFIRE"},
    {"0607", "CYLINDER #2 MISFIRE"},
    {"0608", "CYLINDER #1 MISFIRE"},
    {"0701", "MULTIPLE CYCLINDER MISFIRE"},
    {"0702", "TW CATALYST SYSTEM"},
    {"0704", "EVAP SYSTEM PRESSURE SENSOR"},
    {"0705", "EVAP (SMALL LEAK)"},
    {"0706", "FUEL INJECTION SYSTEM MALFUNCTION"},
    {"0707", "REAR O2 SENSOR HEATER"},
    {"0801", "VC/V BYPASS/V"},
    {"0802", "CRANK POSITION SENSOR (OBD)"},
    {"0803", "ABSOLUTE PRESSURE SENSOR"},
    {"0804", "A/T DIAGNOSIS COM LINE"},
    {"0805", "INT/V TIM CONTROL SOLENOID"},
    {"0807", "PURGE CONT/V & S/V"},
    {"0901", "FRONT O2 SENSOR HEATER"},
    {"0902", "RR O2 SENSOR HEATER"},
    {"0903", "VENT CONTROL VALVE"},
    {"0904", "TORQUE CONV CLUTCH SW"},
    {"0905", "CRANK P/S (OBD) COG"},
    {"0908", "COOLANT TEMPERATURE SENSOR"},
    {"1003", "PARK/NEUTRAL POSITION SW"},
    {"1005", "EGR SOLENOID VALVE"},
    {"1008", "PURGE VOLUME CONT/V"},
    {"1101", "INHIBITOR SWITCH"},
    {"1102", "A/T VEHICLE SPEED SENSOR"},
    {"1103", "A/T FIRST SIGNAL"},
    {"1104", "A/T SECOND SIGNAL"},
    {"1105", "A/T THIRD SIGNAL"},
    {"1106", "A/T FOURTH SIGNAL"},
    {"1107", "A/T TORQUE CONVERTER CLUTCH"},
    {"1108", "SHIFT SOLENOID A"},
    {"1201", "SHIFT SOLENOID B"},
    {"1203", "OVERRUN CLUTCH SOLENOID"},
    {"1204", "TCC SOLENOID"},
    {"1205", "LINE PRESSURE SOLENOID"},
    {"1206", "TPS FOR A/T"},
    {"1207", "A/T SPEED SIGNAL"},
    {"1208", "A/T FLUID TEMPERATURE SENSOR"},
    {"1302", "MAP/BARO SW SOL/V"},
    {"1305", "FUEL PUMP CONTROL MODULE OR CIRCUIT"},
    {"1308", "COOLING FAN"},
};

}  // namespace

// The count comes from the array's size at compile time, so adding or removing table entries needs
// no other change here.
int BuiltinCodeCount() { return int(std::size(kBuiltinCodes)); }

// Nothing checks `i`: it must lie in 0..BuiltinCodeCount()-1, since any other index reads outside
// the array.
const BuiltinCode& BuiltinCodeAt(int i) { return kBuiltinCodes[i]; }

// The match is on the whole text and exact, so leading zeros count. "11" finds the two-digit
// entry, while "011" finds nothing. If two entries ever shared a code, the earlier one in the
// table would win.
QString BuiltinCodeDescription(const QString& code) {
    for (const BuiltinCode& entry : kBuiltinCodes)
        if (code == QLatin1String(entry.code)) return QString::fromLatin1(entry.description);
    // An unknown code, the empty text included, gets the fixed "NO DESCRIPTION" text rather than
    // an empty string.
    return QString::fromLatin1(kNoDescription);
}

// `module` only matters when the database option is off, and `db` only when it is on.
QString LookupCodeDescription(const QString& code, DiagModule module, bool useDatabase, const CodeDatabase* db) {
    if (useDatabase) {
        // A null or closed database gives "NO DESCRIPTION" instead of falling through to the
        // built-in table, so the option replaces the table entirely.
        if (!db || !db->isOpen()) return QString::fromLatin1(kNoDescription);
        const std::optional<QString> found = db->describe(code);
        // describe yields nothing both for a code with no record and for a failed read, and both
        // show as "NO DESCRIPTION".
        return found ? *found : QString::fromLatin1(kNoDescription);
    }
    // Non-engine modules get "" rather than "NO DESCRIPTION", because the table holds engine codes
    // only.
    if (IsEngineModule(module)) return BuiltinCodeDescription(code);
    return {};
}

}  // namespace tw
