/*
 * Gives out a view of one static table that ties each command's name to its help text, its example
 * lines and the setup pointer defined in that command's file. addCommand turns a row into a
 * subcommand, and the row's setUp declares the arguments and leaves the command's work in the
 * invocation once the parser has chosen it. A new command therefore needs its row here and an
 * extern declaration of its setup in commands.h. The order of the rows is the order users see in
 * the help.
 */
#include "cli/commands/commands.h"

namespace zelmora::cli {

std::span<const Command> commands() {
  // Being static, the array outlives the call, as the returned span requires, and it is built
  // once, on the first call. Neighbouring string literals are joined with nothing between them, so
  // a piece that breaks between words has to end with its own space, as "--area " does. The "\n"
  // inside an examples text separates its two command lines.
  static const Command kCommands[] = {
      {"parts", "таблица частей файла, концевая запись последней",
       "zelmora-cli parts cache.bin\nzelmora-cli parts --json cache.bin", kPartsSetup},
      {"objects", "19 значений части ЧАСТЬ и список её объектов, как при выборе части в окне",
       "zelmora-cli objects cache.bin 1", kObjectsSetup},
      {"values",
       "значения по адресу: 19 значений части P или 14 значений объекта P/J (слот 10 тоже)",
       "zelmora-cli values cache.bin 1/0\nzelmora-cli values --json cache.bin 1", kValuesSetup},
      {"find",
       "все объекты, чьи X, Y и Z отличаются от заданных не больше чем на ПОГРЕШНОСТЬ, — что "
       "находит поиск окна, пройденный до конца файла; числа пишутся с десятичной точкой и "
       "читаются до первого знака, который не может их продолжить: «-340,5» — это -340 (о "
       "таком тексте сказано в stderr)",
       "zelmora-cli find cache.bin 120 0 -340.5 1", kFindSetup},
      {"set",
       "записывает одно значение: ТЕКСТ, как в поле значения («.» читается как «,»), или "
       "значение слота плюс ЧИСЛО с --add, 4 байта на месте слота СЛОТ части P или объекта P/J; "
       "перед записью проверяет, что запись в файле не изменилась с чтения",
       "zelmora-cli set cache.bin 1/0 x 12,5\nzelmora-cli set cache.bin 1/0 y --add -2.5",
       kSetSetup},
      {"dump",
       "весь файл: таблица частей, затем каждая часть со значениями и объектами, каждый объект "
       "со своими 14 значениями",
       "zelmora-cli dump cache.bin\nzelmora-cli dump --json cache.bin", kDumpSetup},
      {"map",
       "картинка расположения объектов: точка на каждый объект по X, Y, Z, цвет по части; PNG "
       "или SVG по имени файла -o",
       "zelmora-cli map cache.bin -o map.png --part 1\nzelmora-cli map cache.bin -o near.svg "
       "--area "
       "100,-360,150,-320 --mark 120,0,-340.5,1",
       kMapSetup},
      {"diff",
       "различия двух версий файла по записям: части и объекты сопоставлены по именам; код "
       "выхода 0 нет различий, 1 есть различия, 2 ошибка",
       "zelmora-cli diff old.bin new.bin\nzelmora-cli diff --json --tolerance 0,01 old.bin new.bin",
       kDiffSetup},
      {"export",
       "значения всех объектов (или частей) одной таблицей CSV или JSON в stdout или в файл",
       "zelmora-cli export cache.bin -o cache.csv\nzelmora-cli export --table parts --format json "
       "cache.bin",
       kExportSetup},
      {"apply",
       "записывает в файл значения из ПРАВОК (таблица export, изменённая, или список правок "
       "JSON) — все или ни одного",
       "zelmora-cli apply cache.bin cache.csv --dry-run\nzelmora-cli apply cache.bin cache.csv "
       "--undo undo.json",
       kApplySetup},
      {"move",
       "прибавляет СДВИГ к x, y и z всех объектов файла или одной части — одним пакетом, как "
       "apply: все или ни одного",
       "zelmora-cli move cache.bin 10,0,-2.5 --part 1 --dry-run\nzelmora-cli move cache.bin 0,5,0 "
       "--undo undo.json",
       kMoveSetup},
  };
  // The span takes its length from the array, so a new row needs no count changed, and it points
  // at the rows without copying them.
  return kCommands;
}

}  // namespace zelmora::cli
