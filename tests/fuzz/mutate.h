// Mutations of recorded service answers, each with what the client must
// make of the result: the same records, a failure, or anything that neither
// crashes, hangs nor runs away with memory.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

enum class Expect {
    Same,        // the baseline's records exactly
    SameOrFail,  // refused, or the baseline's records (compressed answers)
    Fail,        // the call fails
    Pair,        // succeeds with the same records as the twin document
    Any,         // no crash, no hang, memory within bounds
};

struct Mutant {
    std::string op;        // the mutation's name, for the verdict table
    Expect expect = Expect::Any;
    std::string http;      // the whole answer as sent, status line first
    std::string twinHttp;  // Expect::Pair: the equivalent answer
};

// One tag of a well-formed document, as found by Index().
struct Tag {
    size_t begin = 0, end = 0;  // [begin, end) of "<...>"
    std::string name;
    enum Kind { Start, End, Empty } kind = Start;
    int depth = 0;        // of the element the tag belongs to
    size_t partner = 0;   // Start: index of its End tag (itself for Empty)
};

// A recorded answer taken apart once: its envelope and where its records are.
class Answer {
public:
    explicit Answer(std::string envelope);
    const std::string& Xml() const { return m_xml; }
    const std::vector<Tag>& Tags() const { return m_tags; }
    int RecordDepth() const { return m_recordDepth; }
    // Gaps between two tags with nothing but white space between them and
    // not between a start tag and its own end tag; inside the records only.
    const std::vector<size_t>& StructGaps() const { return m_gaps; }
    // Indexes of start tags whose content is text only (leaf fields).
    const std::vector<size_t>& Leaves() const { return m_leaves; }
    // The leaves whose text is not a number (text fields).
    const std::vector<size_t>& TextLeaves() const { return m_textLeaves; }
    // Indexes of start tags of elements inside the records.
    const std::vector<size_t>& Elements() const { return m_elements; }

private:
    std::string m_xml;
    std::vector<Tag> m_tags;
    int m_recordDepth = 0;
    std::vector<size_t> m_gaps, m_leaves, m_textLeaves, m_elements;
};

// HTTP framings of a body.
std::string FrameLength(const std::string& body, const std::string& extraHeaders = "", int status = 200);
std::string FrameChunked(const std::string& body, std::mt19937& rng);
std::string Gzip(const std::string& data);
// gzip of head, then `spaces` blanks, then tail, without holding the blanks.
std::string GzipPadded(const std::string& head, size_t spaces, const std::string& tail);

// The mutations' names, in the order of the verdict table.
std::vector<std::string> OpNames();

// A random mutant of `answer`. Deterministic for a given generator state.
Mutant Mutate(const Answer& answer, std::mt19937& rng);

}  // namespace fuzz
