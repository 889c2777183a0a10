#include "aecg/Vocabulary.h"

#include <boost/algorithm/string/predicate.hpp>

namespace Velt::VocabularyManagement {

namespace {
bool Same(const std::string& a, const char* b) {
    return b != nullptr && a == b;
}
bool SameNoCase(const std::string& a, const char* b) {
    return b != nullptr && boost::algorithm::iequals(a, b);
}
} // namespace

bool CCodeSystem::ContainsCode(const char* code) const {
    for (const auto& item : Codes)
        if (Same(item.code, code))
            return true;
    return false;
}

bool CCodeSystem::ContainsDisplayName(const char* displayName) const {
    for (const auto& item : Codes)
        if (Same(item.displayName, displayName))
            return true;
    return false;
}

void CCodeSystem::GetDisplayName(std::string& out, const char* code) const {
    out.clear();
    for (const auto& item : Codes)
        if (Same(item.code, code)) {
            out = item.displayName;
            return;
        }
}

void CCodeSystem::GetCode(std::string& out, const char* displayName) const {
    out.clear();
    for (const auto& item : Codes)
        if (Same(item.displayName, displayName)) {
            out = item.code;
            return;
        }
}

bool CCodeSystemCollection::ContainsCode(const char* code, const char* oid) const {
    for (const auto& system : CodeSystems)
        if (Same(system.OID, oid) && system.ContainsCode(code))
            return true;
    return false;
}

bool CCodeSystemCollection::ContainsDisplayName(const char* displayName, const char* oid) const {
    for (const auto& system : CodeSystems)
        if (SameNoCase(system.OID, oid) && system.ContainsDisplayName(displayName))
            return true;
    return false;
}

void CCodeSystemCollection::GetDisplayName(std::string& out, const char* code, const char* oid) const {
    out.clear();
    for (const auto& system : CodeSystems)
        if (Same(system.OID, oid)) {
            system.GetDisplayName(out, code);
            return;
        }
}

void CCodeSystemCollection::GetCode(std::string& out, const char* displayName, const char* oid) const {
    out.clear();
    for (const auto& system : CodeSystems)
        if (SameNoCase(system.OID, oid)) {
            system.GetCode(out, displayName);
            return;
        }
}

} // namespace Velt::VocabularyManagement
