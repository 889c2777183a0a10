#include "framework/CommandModule.h"

namespace Velt::Framework {

CCommandModule::CCommandModule(const char* name, std::string buildConf)
    : CModule(name, std::move(buildConf)), CCommand(name) {}

CCommandModule& CCommandModule::operator=(const CCommandModule& other) {
    CModule::operator=(other);
    CCommand::operator=(other);
    return *this;
}

CCommandModule::~CCommandModule() = default;

CDllModule::CDllModule(const char* name, std::string buildConf) : CModule(name, std::move(buildConf)) {}
CDllModule::~CDllModule() = default;

CDllMultiModule::~CDllMultiModule() = default;
CMultiCommandModule::~CMultiCommandModule() = default;

} // namespace Velt::Framework
