#pragma once

#include "aecg/Vocabulary.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <cstring>

// Binary-archive persistence of the vocabulary classes: each class's fields in a fixed order under their own
// names; a collection's version is stored as the four bytes of its float.
namespace boost::serialization {

template <class Archive> void save(Archive& ar, const Velt::VocabularyManagement::CCodedConcept& c, unsigned) {
    ar << make_nvp("code", c.code) << make_nvp("displayName", c.displayName) << make_nvp("description", c.description);
}
template <class Archive> void load(Archive& ar, Velt::VocabularyManagement::CCodedConcept& c, unsigned) {
    ar >> make_nvp("code", c.code) >> make_nvp("displayName", c.displayName) >> make_nvp("description", c.description);
}

template <class Archive> void save(Archive& ar, const Velt::VocabularyManagement::CCodeSystem& c, unsigned) {
    ar << make_nvp("OID", c.OID) << make_nvp("Name", c.Name) << make_nvp("description", c.description)
       << make_nvp("Version", c.Version) << make_nvp("Codes", c.Codes);
}
template <class Archive> void load(Archive& ar, Velt::VocabularyManagement::CCodeSystem& c, unsigned) {
    ar >> make_nvp("OID", c.OID) >> make_nvp("Name", c.Name) >> make_nvp("description", c.description) >>
        make_nvp("Version", c.Version) >> make_nvp("Codes", c.Codes);
}

template <class Archive> void save(Archive& ar, const Velt::VocabularyManagement::CValueSet& v, unsigned) {
    unsigned char complete = v.complete ? 1 : 0;
    ar << make_nvp("Name", v.Name) << make_nvp("description", v.description) << make_nvp("Version", v.Version)
       << make_nvp("complete", complete) << make_nvp("include", v.include)
       << make_nvp("partialCodeSystem", v.partialCodeSystem);
}
template <class Archive> void load(Archive& ar, Velt::VocabularyManagement::CValueSet& v, unsigned) {
    unsigned char complete = 1;
    ar >> make_nvp("Name", v.Name) >> make_nvp("description", v.description) >> make_nvp("Version", v.Version) >>
        make_nvp("complete", complete) >> make_nvp("include", v.include) >>
        make_nvp("partialCodeSystem", v.partialCodeSystem);
    v.complete = complete != 0;
}

template <class Archive> void save(Archive& ar, const Velt::VocabularyManagement::CCodeSystemCollection& c, unsigned) {
    ar << make_nvp("Version", c.Version) << make_nvp("CodeSystems", c.CodeSystems);
}
template <class Archive> void load(Archive& ar, Velt::VocabularyManagement::CCodeSystemCollection& c, unsigned) {
    ar >> make_nvp("Version", c.Version) >> make_nvp("CodeSystems", c.CodeSystems);
}

template <class Archive> void save(Archive& ar, const Velt::VocabularyManagement::CValueSetCollection& c, unsigned) {
    ar << make_nvp("Version", c.Version) << make_nvp("ValueSets", c.ValueSets);
}
template <class Archive> void load(Archive& ar, Velt::VocabularyManagement::CValueSetCollection& c, unsigned) {
    ar >> make_nvp("Version", c.Version) >> make_nvp("ValueSets", c.ValueSets);
}

} // namespace boost::serialization

BOOST_SERIALIZATION_SPLIT_FREE(Velt::VocabularyManagement::CCodedConcept)
BOOST_SERIALIZATION_SPLIT_FREE(Velt::VocabularyManagement::CCodeSystem)
BOOST_SERIALIZATION_SPLIT_FREE(Velt::VocabularyManagement::CValueSet)
BOOST_SERIALIZATION_SPLIT_FREE(Velt::VocabularyManagement::CCodeSystemCollection)
BOOST_SERIALIZATION_SPLIT_FREE(Velt::VocabularyManagement::CValueSetCollection)
