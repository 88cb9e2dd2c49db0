// Enumeration header of game C: its enumerations become script constants at start-up, e.g.
//
//     enum eExample : unsigned int { EXAMPLE_FIRST, EXAMPLE_SECOND = 4, };
//
// This built-in copy is a placeholder and declares nothing: the game's enumerations (weapons,
// weather, ped types, vehicle components, blip sprites, radio stations, ...) are game data that
// the server does not ship. To give scripts those constants, place the game's header under the
// same name in a folder "UrboInterface" beside the server executable; a file there hides this
// built-in one.
