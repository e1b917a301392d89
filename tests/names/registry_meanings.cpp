// Every behaviour class the game registers says, in its registration, what it is for and
// what each of its fields and operations means: `skyfront describe` shows modders these
// words, and nothing else explains the game's own names. Built with the game alone, so
// the classes tests register for themselves are not asked.
//
//   registry_meanings   exit 1 and one line per class, field or operation without words
#include <iostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"

namespace {

// Words describe can lay out: something to say, on one line, with no stray spaces.
bool usable(const std::string& words) {
  if (words.empty() || words.front() == ' ' || words.back() == ' ') return false;
  for (const char ch : words)
    if (static_cast<unsigned char>(ch) < 0x20) return false;
  return true;
}

}  // namespace

int main() {
  const std::vector<const sf::BehaviourClass*> classes = sf::BehaviourClasses::instance().all();
  if (classes.empty()) {
    std::cerr << "registry_meanings: no behaviour class is registered\n";
    return 1;
  }
  std::vector<std::string> without;
  for (const sf::BehaviourClass* c : classes) {
    if (!usable(c->meaning)) without.push_back("class " + c->name);
    for (const sf::FieldInfo& f : c->fields)
      if (!usable(f.meaning)) without.push_back("field " + c->name + "." + f.name);
    for (const sf::OpInfo& op : c->ops)
      if (!usable(op.meaning)) without.push_back("operation " + c->name + "." + op.name);
  }
  for (const std::string& w : without) std::cout << w << ": no meaning (or one describe cannot lay out)\n";
  if (!without.empty()) {
    std::cout << without.size() << " without words, of " << classes.size() << " classes\n";
    return 1;
  }
  std::cout << classes.size() << " classes: every class, field and operation says what it means\n";
  return 0;
}
