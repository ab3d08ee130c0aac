#include "formats/XmlGuard.h"

namespace zz {

namespace {

// Entity expansion may at most multiply the input by this much once it has produced this many bytes.
constexpr float kMaxAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8ull << 20;

int XMLCALL refuseExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_ERROR;
}

} // namespace

void guardXmlParser(XML_Parser parser, XML_ExternalEntityRefHandler onExternal)
{
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, onExternal ? onExternal : &refuseExternalEntity);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
}

} // namespace zz
