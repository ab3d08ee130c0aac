// The one setup of an expat parser that reads untrusted XML: nothing outside its input is ever
// read and entity expansion cannot blow up. Shared by the markup corpus files and the XML inside
// documents. Pure; safe on any thread (each parser belongs to one).
#pragma once

// The library is built with DTD support, whose entity-expansion limits are declared only with this.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <exception>
#include <expat.h>

namespace zz {

// Makes parser read nothing but its input: no external DTD subset, no parameter entities, and a
// reference to an external general entity goes to onExternal, which is to refuse it by returning
// XML_STATUS_ERROR (nullptr refuses it silently, so that the parse fails with expat's reason).
// Entity expansion is held to expat's own default limits, stated here so that they stay the same
// whatever the library's build.
void guardXmlParser(XML_Parser parser, XML_ExternalEntityRefHandler onExternal = nullptr);

// Runs a handler's work f. Handlers run inside expat, which is C: nothing may be thrown through it,
// so the first exception is kept in thrown (for the caller to rethrow once the parse returns) and
// the parser is stopped; after it, f is not run.
template <class F>
void runGuarded(XML_Parser parser, std::exception_ptr& thrown, F f)
{
    if (thrown)
        return;
    try {
        f();
    } catch (...) {
        thrown = std::current_exception();
        XML_StopParser(parser, XML_FALSE);
    }
}

} // namespace zz
