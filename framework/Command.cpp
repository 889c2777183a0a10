#include "framework/Command.h"

namespace Velt::Framework {

CObject::~CObject() = default;

CCommand::CCommand(const char* name)
    : m_sMenuName(name ? name : ""), m_sMenuItemName(name ? name : ""), m_sName(name ? name : "") {}

CCommand::CCommand(const CCommand& other) = default;

CCommand& CCommand::operator=(const CCommand& other) {
    if (this == &other)
        return *this;
    m_sName = other.m_sName;
    m_sMenuName = other.m_sMenuName;
    m_iMenuPosition = other.m_iMenuPosition;
    m_sMenuItemName = other.m_sMenuItemName;
    m_iMenuItemPosition = other.m_iMenuItemPosition;
    m_bMenuItemSeparatorBefore = other.m_bMenuItemSeparatorBefore;
    m_uiToolbarButtonPosition = other.m_uiToolbarButtonPosition;
    m_bToolbarButtonSeparatorBefore = other.m_bToolbarButtonSeparatorBefore;
    m_bToolbarButtonSeparatorAfter = other.m_bToolbarButtonSeparatorAfter;
    m_bmpToolbarButton = other.m_bmpToolbarButton.copy();
    return *this;
}

CCommand::~CCommand() = default;

} // namespace Velt::Framework
