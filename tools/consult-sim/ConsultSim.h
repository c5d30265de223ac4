#pragma once
namespace consultsim { class ConsultSim; }
