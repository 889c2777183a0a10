#pragma once

#include <string>
#include <vector>

// Code systems (coded concepts under an OID) and value sets, grouped in collections, in which the conversions
// between recordings and documents look codes and display names up.
namespace Velt::VocabularyManagement {

struct CCodedConcept {
    std::string code;
    std::string displayName;
    std::string description;
};

class CCodeSystem {
public:
    std::vector<CCodedConcept> Codes;
    std::string OID;
    std::string Name;
    std::string description;
    std::string Version;

    bool ContainsCode(const char* code) const;
    bool ContainsDisplayName(const char* displayName) const;
    // The display name of the first concept with the code, else empty.
    void GetDisplayName(std::string& out, const char* code) const;
    // The code of the first concept with the display name, else empty.
    void GetCode(std::string& out, const char* displayName) const;
};

class CValueSet {
public:
    std::string Name;
    std::string description;
    std::string Version;
    CCodeSystem partialCodeSystem;
    bool complete = true;
    std::vector<CValueSet> include;
};

class CCodeSystemCollection {
public:
    std::vector<CCodeSystem> CodeSystems;
    float Version = 0.0f;

    // Searches every code system whose OID equals the given one exactly.
    bool ContainsCode(const char* code, const char* oid) const;
    // Searches every code system whose OID equals the given one without regard to case.
    bool ContainsDisplayName(const char* displayName, const char* oid) const;
    // Asks the first code system whose OID equals the given one exactly (even when it lacks the code).
    void GetDisplayName(std::string& out, const char* code, const char* oid) const;
    // Asks the first code system whose OID equals the given one without regard to case.
    void GetCode(std::string& out, const char* displayName, const char* oid) const;
};

class CValueSetCollection {
public:
    std::vector<CValueSet> ValueSets;
    float Version = 0.0f;
};

} // namespace Velt::VocabularyManagement
