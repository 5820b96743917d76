#include "compiler/c_header.h"

#include <cerrno>
#include <cstdio>

#include "compiler/error_report.h"
#include "compiler/file_io.h"
#include "compiler/run_guard.h"

namespace tqc {

void title_to_identifier(char* title) {
  for (std::size_t i = 0; i < sizeof(PageEntry::title); ++i) {
    char& c = title[i];
    if (c == ' ')
      c = '_';
    else if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c & ~0x20);
  }
}

std::string comment_text(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // A backslash between the two characters keeps "*/" from ending the
    // comment and "/*" from seeming to open another one.
    bool next_closes = text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/';
    bool next_opens = text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*';
    if (next_closes || next_opens) out += '\\';
  }
  return out;
}

std::string c_header_head_line(const std::string& name) {
  return "/* " + comment_text(name) + " - C header file - number reflects page */\r\n\r\n";
}

bool write_c_header(RunState& run) {
  const char* name = run.header_name.c_str();
  if (!file_make_way(name)) {
    report_error(errno);
    return false;
  }
  File header_file(file_create(name));
  if (!header_file.is_open()) {
    report_error(errno);
    return false;
  }
  guard_header_file(header_file);
  char line[HEADER_LINE_SIZE];
  std::printf("Creating header file: %s\n", name);

  bool ok = file_write(header_file, run.header_head.data(), run.header_head.size());
  for (int page = 0; ok && page < run.header_image.page_count; ++page) {
    char* title = run.page_table[page].title;
    title_to_identifier(title);
    int n = std::snprintf(line, sizeof line, "#define  %-20.31s  %d\r\n", title, page);
    ok = file_write(header_file, line, static_cast<std::size_t>(n));
  }
  if (!ok) {
    // A half-written header would still be included by a build; leave it
    // empty, as a failed compile leaves the help file.
    report_error(errno);
    file_truncate(header_file);
  }
  if (!header_file.close()) {
    if (ok) report_error(errno);
    ok = false;
  }
  return ok;
}

}  // namespace tqc
