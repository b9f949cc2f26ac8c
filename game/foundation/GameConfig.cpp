// Empty marker component of the game's configuration; real settings live in assets/.
namespace tb {}
