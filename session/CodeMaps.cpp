#include "session/CodeMaps.h"

#include <map>
#include <utility>

namespace Velt::Session {

namespace {

constexpr std::pair<int, int> kBeatMap[] = {{70, 100}, {71, 109}, {72, 101}, {73, 103}, {74, 104},
                                            {75, 105}, {76, 106}, {77, 102}, {78, 107}, {79, 108}};

constexpr std::pair<int, int> kRhythmMap[] = {
    {80, 200}, {81, 201}, {82, 202}, {83, 203}, {84, 204},  {85, 205},  {86, 206},  {87, 207},
    {88, 208}, {89, 209}, {90, 210}, {91, 219}, {92, 211},  {93, 212},  {94, 213},  {95, 214},
    {96, 215}, {97, 216}, {98, 217}, {99, 218}, {100, 220}, {101, 221}, {102, 222}, {103, 223},
    {57, 224}, {58, 225}, {55, 226}, {56, 227}, {104, 229}, {105, 330}, {106, 331}};

const std::map<int, int>& MeasureTable() {
    static const std::map<int, int> table = [] {
        std::map<int, int> t{{0, 401}, {1, 402},  {15, 403}, {2, 404},  {10, 405}, {3, 406},
                             {8, 407}, {11, 408}, {9, 409},  {7, 410},  {19, 411}, {42, 411},
                             {4, 412}, {5, 413},  {12, 414}, {13, 415}, {14, 416}};
        for (int type = 16; type <= 18; ++type)
            t[type] = type + 401;
        for (int type = 20; type <= 36; ++type)
            t[type] = type + 400;
        for (int type = 49; type <= 54; ++type)
            t[type] = type + 388;
        return t;
    }();
    return table;
}

template <std::size_t N> int Forward(const std::pair<int, int> (&map)[N], int key, int fallback) {
    for (const auto& [type, code] : map)
        if (type == key)
            return code;
    return fallback;
}

template <std::size_t N> int Backward(const std::pair<int, int> (&map)[N], int key, int fallback) {
    for (const auto& [type, code] : map)
        if (code == key)
            return type;
    return fallback;
}

} // namespace

int BeatTypeToCode(int type) {
    return Forward(kBeatMap, type, 100);
}
ANNOTATION_TYPE BeatCodeToType(int code) {
    return ANNOTATION_TYPE(Backward(kBeatMap, code, 70));
}

short RhythmTypeToCode(int type) {
    return short(Forward(kRhythmMap, type, 228));
}
ANNOTATION_TYPE RhythmCodeToType(int code) {
    return ANNOTATION_TYPE(Backward(kRhythmMap, code, AnnotationSpecification::AT_CUSTOM));
}

short AlarmTypeToCode(int type) {
    return type >= 117 && type <= 140 ? short(type + 384) : short(500);
}
ANNOTATION_TYPE AlarmCodeToType(int code) {
    return code >= 501 && code <= 524 ? ANNOTATION_TYPE(code - 384) : AnnotationSpecification::AT_CUSTOM;
}

int MeasureTypeToCode(int type) {
    if (type == AnnotationSpecification::AT_CUSTOM)
        return 443;
    const auto& table = MeasureTable();
    auto it = table.find(type);
    return it == table.end() ? 400 : it->second;
}

ANNOTATION_TYPE MeasureCodeToType(int code) {
    if (code == 443)
        return AnnotationSpecification::AT_CUSTOM;
    for (const auto& [type, mapped] : MeasureTable()) // ascending type order: 411 is AT_RR, never AT_RR_VALUE
        if (mapped == code)
            return ANNOTATION_TYPE(type);
    return AnnotationSpecification::AT_CUSTOM;
}

} // namespace Velt::Session
