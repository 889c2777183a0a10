#include "framework/Command.h"

namespace Velt::Framework {

CObject::~CObject() = default;

CCommand::CCommand(const char* name)
    : m_sMenuName(name ? name : ""), m_sMenuItemName(name ? name : ""), m_sName(name ? name : "") {}

int CopyBitmap(const Velt::Platform::CBitmap* source, Velt::Platform::CBitmap* target) {
    if (!target)
        return 0;
    target->DeleteObject();
    if (source && !source->Image().isNull())
        return target->Attach(source->Image().copy()) ? 1 : 0;
    return 1;
}

CCommand::CCommand(const CCommand& other)
    : CObject(other), m_sMenuName(other.m_sMenuName), m_iMenuPosition(other.m_iMenuPosition),
      m_sMenuItemName(other.m_sMenuItemName), m_iMenuItemPosition(other.m_iMenuItemPosition),
      m_bMenuItemSeparatorBefore(other.m_bMenuItemSeparatorBefore),
      m_sMenuItemSeparatorString(other.m_sMenuItemSeparatorString),
      m_uiToolbarButtonPosition(other.m_uiToolbarButtonPosition),
      m_bToolbarButtonSeparatorBefore(other.m_bToolbarButtonSeparatorBefore),
      m_bToolbarButtonSeparatorAfter(other.m_bToolbarButtonSeparatorAfter), m_sName(other.m_sName) {
    CopyBitmap(&other.m_bmpToolbarButton, &m_bmpToolbarButton);
    CopyBitmap(&other.m_bmpToolbarButtonDisabled, &m_bmpToolbarButtonDisabled);
}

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
    CopyBitmap(&other.m_bmpToolbarButton, &m_bmpToolbarButton);
    return *this;
}

CCommand::~CCommand() = default;

} // namespace Velt::Framework
