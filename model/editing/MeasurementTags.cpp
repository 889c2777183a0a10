/*
 * Builds the fixed lookup tables for subject keys and measurement tags and answers questions about
 * them. Tag names come from GetAnnotationTypeName, so the tables follow the annotation types' own
 * names. Each table is made on the first call that needs it and then shared by later calls, and
 * the macro table starts from a copy of the value table. Subject keys are looked up separately and
 * give no type.
 */
#include "model/editing/MeasurementTags.h"

namespace Velt::Editing {

using namespace AnnotationSpecification;

namespace {

using TagMap = std::map<std::string, ANNOTATION_TYPE>;

// A type in both lists gets two keys, its name and "R_" plus its name, that lead to the same type,
// so the type found does not tell which form was asked for. A repeated name would overwrite the
// earlier entry.
void AddTypes(TagMap& map, std::initializer_list<int> plain, std::initializer_list<int> prefixed) {
    for (int type : plain)
        map[GetAnnotationTypeName(unsigned(type))] = ANNOTATION_TYPE(type);
    for (int type : prefixed)
        map[std::string("R_") + GetAnnotationTypeName(unsigned(type))] = ANNOTATION_TYPE(type);
}

TagMap MakeValueTags() {
    TagMap map;
    // 17 plain and 8 prefixed keys make the 25 of this table. A type missing from the second list
    // has no "R_" form.
    AddTypes(map, {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 67, 68, 69},
             {41, 42, 45, 46, 47, 48, 49, 50});
    return map;
}

TagMap MakeMacroTags() {
    TagMap map = MakeValueTags();
    // Adds 21 plain and 19 prefixed keys to the 25, which makes 65; types 19 and 20 get no
    // prefixed key.
    AddTypes(map, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
             {16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36});
    return map;
}

bool Find(const TagMap& map, const std::string& key, ANNOTATION_TYPE& type) {
    // Uses find because operator[] would insert missing keys, and the shared tables must not
    // change.
    const auto found = map.find(key);
    if (found == map.end())
        return false;
    type = found->second;
    return true;
}

} // namespace

const std::set<std::string>& SubjectKeys() {
    static const std::set<std::string> keys{"SUBJECTAGE",
                                            "SUBJECTAGEUNITS",
                                            "SUBJECTFIRSTNAME",
                                            "SUBJECTLASTNAME",
                                            "SUBJECTMIDDLENAME",
                                            "SUBJECTINITIALS",
                                            "SUBJECTFULLNAME",
                                            "SUBJECTHEIGHT",
                                            "SUBJECTWEIGHT",
                                            "SUBJECTPRESSURESYS",
                                            "SUBJECTPRESSUREDIA",
                                            "SUBJECTDATEOFBIRTH",
                                            "ECGTRANSMISSIONTIME",
                                            "PACEMAKER",
                                            "REASONECG",
                                            "THERAPY",
                                            "NOTE",
                                            "ECG_NO1_DATETIME"};
    return keys;
}

const TagMap& ValueTags() {
    // A local static is built once, even when threads make the first call together, and the
    // reference stays valid while the program runs.
    static const TagMap tags = MakeValueTags();
    return tags;
}

const TagMap& MacroTags() {
    static const TagMap tags = MakeMacroTags();
    return tags;
}

bool IsSubjectKey(const std::string& key) {
    return SubjectKeys().count(key) != 0;
}

bool FindValueTag(const std::string& key, ANNOTATION_TYPE& type) {
    return Find(ValueTags(), key, type);
}

bool FindMacroTag(const std::string& key, ANNOTATION_TYPE& type) {
    return Find(MacroTags(), key, type);
}

} // namespace Velt::Editing
