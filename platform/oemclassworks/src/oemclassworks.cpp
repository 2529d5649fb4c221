// libOEMClassWorks: the OEM class library.  This build serves no OEM class,
// so it exports nothing and every OEM-first lookup falls through to the
// standard class modules.  A site adds its PH_OEM_<op>_<Class> functions
// here; tests load OEM libraries of their own in its place.  The library
// must still exist: the entry libraries and libClassWorks link it and open
// it by path.
namespace {
[[maybe_unused]] constexpr int kOemClasses = 0;
}
