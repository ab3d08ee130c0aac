// The one setup of an expat parser that reads untrusted XML: nothing outside its input is ever
// read and entity expansion cannot blow up. Shared by the markup corpus files and the XML inside
// documents. Pure; safe on any thread (each parser belongs to one).
#pragma once

// The library is built with DTD support, whose entity-expansion limits are declared only with this.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

namespace zz {

// Makes parser read nothing but its input: no external DTD subset, no parameter entities, and a
// reference to an external general entity goes to onExternal, which is to refuse it by returning
// XML_STATUS_ERROR (nullptr refuses it silently, so that the parse fails with expat's reason).
// Entity expansion is held to expat's own default limits, stated here so that they stay the same
// whatever the library's build.
void guardXmlParser(XML_Parser parser, XML_ExternalEntityRefHandler onExternal = nullptr);

} // namespace zz
