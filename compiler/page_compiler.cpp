/*
 * Instantiates the page compiler without an observer and passes its result back unchanged.
 */
#include "compiler/page_compiler.h"

namespace tqc {

extern "C" PageResult tqc_compile_page(PageCompiler<>* compiler, PageEntry* entry) {
  return compiler->compile_page(entry);
}

}  // namespace tqc
