#include "IniSection.h"

#include <cassert>

namespace vcl {

// A run of lines that are not entries (blank lines, comments, lines
// without "=") is one record: no edit ever goes between them, and a section
// of millions of blank lines then costs no more than its text.
TSectionBody::TSectionBody(std::string_view text)
{
    TLineBreaks breaks(text);
    std::size_t runStart = NoIniPos; // of the run the last record holds
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = breaks.ContentEnd(pos);
        TIniLine line;
        line.Text = text.substr(pos, end - pos);
        line.Break = breaks.BreakAt(end);
        const std::size_t lineStart = pos;
        pos = breaks.NextLineStart(end);
        Classify(line);
        if (!line.IsEntry && runStart != NoIniPos) {
            TIniLine& run = FLines.back();
            run.Text = text.substr(runStart, end - runStart);
            run.Break = line.Break;
            run.Next = pos < text.size() ? FLines.size() : NoIniPos;
            continue;
        }
        line.Next = pos < text.size() ? FLines.size() + 1 : NoIniPos;
        runStart = line.IsEntry ? NoIniPos : lineStart;
        FLines.push_back(line);
        if (line.IsEntry)
            LinkEntry(FLines.size() - 1, true);
    }
    if (!FLines.empty())
        FHead = 0;
}

std::size_t TSectionBody::Find(std::string_view key) const
{
    auto it = FKeys.find(key);
    return it == FKeys.end() ? NoIniPos : it->second.First;
}

void TSectionBody::ListValues(TStrings& out) const
{
    for (std::size_t e = FFirstEntry; e != NoIniPos; e = FLines[e].NextEntry) {
        std::string_view key = FLines[e].Key();
        std::string line(key);
        line += '=';
        line += FLines[Find(key)].Value();
        out.Add(std::move(line));
    }
}

void TSectionBody::AddEntry(std::string_view text, std::size_t keyLength, TLineBreak lineBreak)
{
    std::size_t index = FLines.size();
    TIniLine line;
    line.Text = text;
    line.KeyLength = keyLength;
    line.ValueStart = keyLength + 1;
    line.Break = lineBreak;
    line.IsEntry = true;
    if (FLastEntry != NoIniPos) {
        line.Next = FLines[FLastEntry].Next;
        FLines[FLastEntry].Next = index;
    } else {
        line.Next = FHead;
        FHead = index;
    }
    FLines.push_back(line);
    LinkEntry(index, false);
}

void TSectionBody::DeleteEntries(std::string_view key)
{
    auto it = FKeys.find(key);
    assert(it != FKeys.end());
    for (std::size_t e = it->second.First; e != NoIniPos; e = FLines[e].NextSameKey)
        Unlink(e);
    FKeys.erase(it);
}

bool TSectionBody::DeleteAll()
{
    bool any = false;
    for (TIniLine& line : FLines) {
        any = any || !line.Deleted;
        line.Deleted = true;
    }
    FFirstEntry = FLastEntry = NoIniPos;
    FKeys.clear();
    return any;
}

// The lines of a body are never headers; an empty key sits at the "=".
void TSectionBody::Classify(TIniLine& line)
{
    TIniLineParts parts = ClassifyIniLine(line.Text);
    if (parts.Kind != TIniLineKind::Entry)
        return;
    line.KeyStart
        = parts.Name.empty() ? parts.Equals : static_cast<std::size_t>(parts.Name.data() - line.Text.data());
    line.KeyLength = parts.Name.size();
    line.ValueStart = parts.Equals + 1;
    line.IsEntry = true;
}

void TSectionBody::LinkEntry(std::size_t index, bool keepDuplicates)
{
    TIniLine& line = FLines[index];
    line.PrevEntry = FLastEntry;
    if (FLastEntry != NoIniPos)
        FLines[FLastEntry].NextEntry = index;
    else
        FFirstEntry = index;
    FLastEntry = index;
    auto [it, inserted] = FKeys.try_emplace(line.Key(), TKeyChain { index, index });
    assert(inserted || keepDuplicates);
    (void)keepDuplicates;
    if (!inserted) {
        FLines[it->second.Last].NextSameKey = index;
        it->second.Last = index;
    }
}

void TSectionBody::Unlink(std::size_t index)
{
    TIniLine& line = FLines[index];
    line.Deleted = true;
    if (line.PrevEntry != NoIniPos)
        FLines[line.PrevEntry].NextEntry = line.NextEntry;
    else
        FFirstEntry = line.NextEntry;
    if (line.NextEntry != NoIniPos)
        FLines[line.NextEntry].PrevEntry = line.PrevEntry;
    else
        FLastEntry = line.PrevEntry;
}

} // namespace vcl
