// NIST StRD nonlinear regression problems read from data/nist_strd/*.dat.
//
// The header of each file gives the line range of the data, then one line
// per parameter: "b1 = start1 start2 certified standard-deviation", and the
// certified residual sum of squares.
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel::testing {

struct NistProblem {
  std::string name;
  std::vector<double> x, y;
  std::vector<double> start1, start2, certified;
  double certified_rss = 0.0;
};

inline NistProblem load_nist_problem(const std::string& name) {
  NistProblem p;
  p.name = name;
  std::ifstream in(std::string(QUORVEL_DATA_DIR) + "/nist_strd/" + name + ".dat");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::regex range(R"(Data\s+\(lines (\d+) to (\d+)\))");
  const std::regex parameter(R"(^\s*b\d+\s*=)");
  std::size_t first = 0, last = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!first && std::regex_search(line, m, range)) first = std::stoul(m[1]), last = std::stoul(m[2]);
    if (std::regex_search(line, parameter)) {
      std::istringstream fields(line.substr(line.find('=') + 1));
      double s1, s2, c;
      fields >> s1 >> s2 >> c;
      p.start1.push_back(s1), p.start2.push_back(s2), p.certified.push_back(c);
    }
    if (line.rfind("Residual Sum of Squares", 0) == 0) p.certified_rss = std::stod(line.substr(line.find(':') + 1));
  }
  for (std::size_t i = first; i <= last && i <= lines.size() && first; ++i) {
    std::istringstream fields(lines[i - 1]);
    double y, x;
    if (fields >> y >> x) p.y.push_back(y), p.x.push_back(x);
  }
  return p;
}

}  // namespace quorvel::testing
