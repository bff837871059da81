// dwg_mutation_corpus.h: the mutation corpus of the drawing tests: the
// test writer's sample drawings mutated at every record boundary, in every
// count, size and offset the reader takes from the file, in the fixed
// rooms of the decoded records, and by deterministic random flips.  The
// reader's tests and the converter's tests run the same mutants.
#ifndef ZT_TESTS_DWG_MUTATION_CORPUS_H
#define ZT_TESTS_DWG_MUTATION_CORPUS_H

#include <string>
#include <utility>
#include <vector>

#include "dwg_test_writer.h"

namespace dwgmut {

struct Corpus {
  std::vector<std::pair<std::string, dwgtw::Bytes>> mutants;
  void add(const std::string &name, const dwgtw::Bytes &b) { mutants.emplace_back(name, b); }
};

// The mutants of the sample drawing of the version (3 AC1009, 2 AC1006),
// the unmutated drawing first.
void BuildCorpus(int version, Corpus &c);

}  // namespace dwgmut

#endif
