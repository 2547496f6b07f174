// Checks on every answer a context reads, before the runtime reads it: the
// bytes must be a well-formed XML document in UTF-8, and the answer must
// stay within a size bound. The runtime itself reads in strict mode, skips
// unknown elements and takes lists of any length.
#pragma once
#include <stddef.h>

struct soap;

// The most one answer's body may hold, as received (the client asks for no
// compression and inflates none). A page of 2,000 components is under 1 MB; the
// bound is far above that and keeps a broken or hostile server from
// filling the host's memory.
const size_t kSoapMaxAnswerBytes = (size_t)64 << 20;
// The most an answer's HTTP header may hold: the runtime keeps a copy of
// some fields in the context's memory for every line that has them, so a
// header without end would fill the host's memory. A server's header is a
// few hundred bytes.
const size_t kSoapMaxAnswerHeaderBytes = (size_t)1 << 20;
// Deeper nesting than the runtime reads (its own element limit).
const size_t kSoapMaxAnswerDepth = 10000;
// Distinct attribute names in one answer. The runtime keeps every name it
// meets in a list that it walks for each element and each attribute, so
// many names make reading quadratic (20,000 on one element: 0.9 s); the
// service's answers use about ten.
const size_t kSoapMaxAttributeNames = 64;

// soap->error of an answer past one of the bounds above; no runtime code
// has this value.
const int kSoapAnswerTooLarge = 90;
// soap->error of an answer that is not well-formed XML (the runtime's
// SOAP_SYNTAX_ERROR). Stray text inside a record fails in the runtime's
// strict reading with SOAP_END_TAG (53).
const int kSoapAnswerNotWellFormed = 5;

// Puts the checks on a freshly initialised context (InstallSoapHooks does).
void InstallSoapAnswerChecks(struct soap* soap);

// Tests: a smaller size bound for the whole process (0 restores the
// default).
void SetSoapAnswerLimitForTest(size_t bytes);
