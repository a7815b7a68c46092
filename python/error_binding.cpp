/*
 * Turns the engines' C++ exceptions into Python ones. bindErrors creates the classes and then
 * registers translate, which rethrows the failure, picks the class by its C++ type and raises an
 * instance carrying a kind and that class's attributes. The class pointers live in one static
 * struct, since the translator is a plain function with no state of its own. text makes Python
 * strings from bytes that may not be valid UTF-8.
 */
#include "python/error_binding.h"

#include <ios>
#include <string>

#include "actions/batch_save.h"
#include "actions/slot_save.h"
#include "batch/apply/apply_batch.h"
#include "batch/input_error.h"
#include "model/cache_error.h"
#include "model/file_error.h"

namespace py = pybind11;

namespace zelmora::python {
namespace {

// The classes, made once by bindErrors; the module keeps them alive.
struct ErrorClasses {
  PyObject* error = nullptr;
  PyObject* fileModel = nullptr;
  PyObject* file = nullptr;
  PyObject* rejected = nullptr;
  PyObject* conflict = nullptr;
};

ErrorClasses& classes() {
  static ErrorClasses made;
  return made;
}

PyObject* defineClass(py::module_& module, const char* name, PyObject* base, const char* doc) {
  const std::string qualified = std::string("zelmora.") + name;
  // The new reference returned here stays with the pointer in ErrorClasses, while the borrow below
  // takes a second one for the module. The pointer thus holds even if the name is deleted from the
  // module.
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
  if (type == nullptr) {
    throw py::error_already_set();
  }
  module.add_object(name, py::reinterpret_borrow<py::object>(type));
  return type;
}

// Raises type(message) with its kind and the attributes extra sets on it.
template <typename Extra>
void raise(PyObject* type, std::string_view kind, std::string_view message, Extra&& extra) {
  // Calling the class with the message makes str(error) return it. The attributes are set before
  // the error is raised, so an except block finds them complete.
  py::object instance = py::reinterpret_borrow<py::object>(type)(text(message));
  instance.attr("kind") = py::str(std::string(kind));
  extra(instance);
  PyErr_SetObject(type, instance.ptr());
}

void raise(PyObject* type, std::string_view kind, std::string_view message) {
  raise(type, kind, message, [](py::object&) {});
}

void translate(std::exception_ptr failure) {
  const ErrorClasses& c = classes();
  try {
    // Handlers are tried from the top, so one for a base class has to stand below those for its
    // derived classes. An exception that matches none leaves translate, and pybind11 passes it to
    // the next registered translator.
    std::rethrow_exception(failure);
  } catch (const BatchRejected& rejected) {
    raise(c.rejected, "refused", rejected.what(), [&](py::object& instance) {
      py::list problems;
      rejected.forEachProblem([&](const std::string& line) { problems.append(text(line)); });
      instance.attr("problems") = problems;
    });
  } catch (const BatchRefused& refused) {
    // The command line's words for the same refusal.
    const std::string message = std::string("пакет правок отклонён: ") + refused.what();
    // problems is a list here too, with the one reason and without the prefix, so Python code can
    // read every BatchRejected alike.
    raise(c.rejected, "refused", message, [&](py::object& instance) {
      py::list problems;
      problems.append(text(refused.what()));
      instance.attr("problems") = problems;
    });
  } catch (const RecordChanged& changed) {
    raise(c.conflict, "record-changed", changed.what());
  } catch (const CacheError& error) {
    raise(c.fileModel, kindName(error.kind()), error.what(), [&](py::object& instance) {
      // Tests whether a place is given, not its value: offset 0 arrives as 0, and None means there
      // is none.
      instance.attr("where") = error.where() ? py::object(py::int_(*error.where())) : py::none();
      instance.attr("reason") = text(error.reason());
    });
  } catch (const FileError& error) {
    raise(c.file, kindName(error.kind()), error.what(), [&](py::object& instance) {
      instance.attr("path") = text(error.path());
      instance.attr("reason") = text(error.reason());
    });
  } catch (const InputError& error) {
    raise(c.error, "input", error.what());
  } catch (const std::ios_base::failure& error) {
    raise(c.file, "io-error", error.what(), [&](py::object& instance) {
      // The empty strings keep both attributes present on a FileError that comes from a plain
      // stream failure.
      instance.attr("path") = py::str("");
      instance.attr("reason") = py::str("");
    });
  }
}

}  // namespace

py::str text(std::string_view utf8) {
  PyObject* decoded =
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
  if (decoded == nullptr) {
    throw py::error_already_set();
  }
  return py::reinterpret_steal<py::str>(decoded);
}

void bindErrors(py::module_& module) {
  ErrorClasses& c = classes();
  // The base class comes first, as the four others are derived from it; the translator is
  // registered last, when every pointer it reads is filled.
  c.error = defineClass(module, "Error", PyExc_Exception,
                        "A failure of the module: str(error) is the message zelmora-cli prints "
                        "for it, error.kind the kind its --json output names.");
  c.fileModel = defineClass(
      module, "FileModelError", c.error,
      "The file model's failure: the file does not open, a read fails, or its records cannot be "
      "read (kind: cannot-open, io-error, negative-offset, offset-overflow, "
      "negative-name-length, capacity-exceeded, record-past-end). error.where is the offset or "
      "count it is about, or None; error.reason the system's words, or ''.");
  c.file = defineClass(module, "FileError", c.error,
                       "A file operation outside the model failed: the undo file, the temporary "
                       "file of a save, its rename (kind: cannot-open, io-error). error.path "
                       "names the file, error.reason gives the system's words.");
  c.rejected = defineClass(
      module, "BatchRejected", c.error,
      "A save refused as a whole, nothing written: error.problems lists a line per slot that "
      "cannot be written, as 'P/J: separator (слот 10) — ...'.");
  c.conflict = defineClass(module, "Conflict", c.error,
                           "The file changed since the table was read, in a record the save "
                           "would write into; nothing was written. Read the file again.");
  py::register_exception_translator(translate);
}

}  // namespace zelmora::python
