#pragma once
// A module that stands for the editor page in program tests: it keeps the selections the review pages send (the
// named lists of data id 8, the texts of data id 7) and the current time of data id 9, and sends a time of its own.
// A payload of another kind is passed over.

#include "framework/AnnotationSelection.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/Module.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace Velt::TestSupport {

class CSelectionProbe : public Velt::Framework::CModule {
public:
    CSelectionProbe() : CModule("05_SelectionProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int id, boost::any& data) override {
        namespace Ids = Velt::Framework::DataIds;
        if (id == Ids::kDataAnnotationList && data.type() == typeid(Velt::Framework::CAnnotationsVector*)) {
            Velt::Framework::CAnnotationsVector* list = nullptr;
            Velt::Framework::CastData(data, list);
            names.push_back(list->name);
            counts.push_back(list->annotations.size());
        } else if (id == Ids::kDataActiveAnnotation) {
            Velt::Framework::CAnnotationActive* active = nullptr;
            Velt::Framework::CastData(data, active);
            texts.push_back(active->text);
        } else if (id == Ids::kDataSelection) {
            Velt::Framework::CastData(data, position);
        }
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Select(double samples) { SendData(Velt::Framework::DataIds::kDataSelection, samples); }

    std::vector<std::string> names, texts;
    std::vector<std::size_t> counts;
    double position = -1;
};

} // namespace Velt::TestSupport
