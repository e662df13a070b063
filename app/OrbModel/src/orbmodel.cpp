// The model base and the process state.
namespace orb {}
